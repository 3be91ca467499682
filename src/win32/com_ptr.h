#pragma once
// Holds one reference to a COM object and gives it back when it goes.

#include <unknwn.h>

namespace quill::win32 {

template <class Interface>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() { Reset(); }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;

  Interface* operator->() const { return object_; }
  Interface* Get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

  // Where a call that hands out a reference puts it; the former one is given back first.
  void** Out() {
    Reset();
    return reinterpret_cast<void**>(&object_);
  }

  void Reset() {
    if (object_ != nullptr) object_->Release();
    object_ = nullptr;
  }

 private:
  Interface* object_ = nullptr;
};

}  // namespace quill::win32
