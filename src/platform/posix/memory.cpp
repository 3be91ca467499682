#include "platform/memory.h"

#include <sys/mman.h>

#include <cstdint>

namespace quill {

void AdviseHugePages(void* data, size_t bytes) {
  constexpr uintptr_t kHuge = uintptr_t{2} << 20;
  // Below a few huge pages the gain does not pay for the call.
  if (bytes < 4 * kHuge) return;
  const auto start = reinterpret_cast<uintptr_t>(data);
  const uintptr_t first = (start + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t end = (start + bytes) & ~(kHuge - 1);
  if (end <= first) return;
  // Only advice: where it is refused, the buffer works as before.
  ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

}  // namespace quill
