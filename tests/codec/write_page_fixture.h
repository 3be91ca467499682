#pragma once
// A temporary folder to write pages into under one file number, which every
// test must leave closed.

#include <gtest/gtest.h>

#include <string>

#include "codec/write.h"
#include "platform/files.h"
#include "support/temp_dir.h"

namespace quill::test {

class WritePageTest : public testing::Test {
 protected:
  void TearDown() override { EXPECT_FALSE(files.IsOpen(kNo)) << "the file number was left open"; }

  std::string Written(TextView page, PageEncoding encoding) {
    WritePage(dir.TextOf("p.html"), kNo, page, encoding);
    return dir.Read("p.html");
  }

  static constexpr int16_t kNo = 3;
  FileTable& files = FileTable::Instance();
  TempDir dir;
};

}  // namespace quill::test
