#pragma once
// Names each row of a case table after its `name` member, so a failure says
// which edge case broke.

#include <gtest/gtest.h>

#include <string>

namespace quill::test {

struct CaseName {
  template <class Param>
  std::string operator()(const testing::TestParamInfo<Param>& row) const {
    return row.param.name;
  }
};

}  // namespace quill::test
