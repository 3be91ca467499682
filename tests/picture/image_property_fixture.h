#pragma once
// A probe reading pictures from a temporary folder, and the errors it raises,
// each checked for a file left open.

#include <gtest/gtest.h>

#include <tuple>

#include "picture/image_property.h"
#include "picture/picture_fixtures.h"
#include "platform/run_error.h"
#include "support/file_state.h"
#include "support/temp_dir.h"

namespace quill::test {

inline auto Results(const ImageProperty& p) {
  return std::tuple(p.ImageType(), p.Width(), p.Height(), int{p.Depth()}, p.Orientation());
}

class ImagePropertyTest : public testing::Test {
 protected:
  // Reads the file `name` holding `bytes`.
  void Read(const char* name, const Bytes& bytes) {
    dir_.Write(name, bytes);
    probe_.ReadImageInfo(dir_.TextOf(name));
  }

  // The error that reading `path` raises, checking that no file stays open.
  int32_t ErrorOf(TextView path) {
    const size_t open = OpenFileCount();
    try {
      probe_.ReadImageInfo(path);
    } catch (const RunError& e) {
      EXPECT_EQ(OpenFileCount(), open);
      return e.Number();
    }
    ADD_FAILURE() << "no error";
    return 0;
  }

  TempDir dir_;
  ImageProperty probe_;
};

}  // namespace quill::test
