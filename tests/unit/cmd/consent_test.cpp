// The scratch-path rule that exempts task scratch files from the consent hint.
#include "cmd/consent.h"

#include <gtest/gtest.h>

namespace vx::cmd {
namespace {

TEST(IsScratchPath, FirstCleanedElementMustBeVxTmp) {
  struct Case {
    const char* path;
    bool want;
  };
  const Case cases[] = {
      {".vx_tmp/t1/notes.md", true},
      {"/.vx_tmp/a", true},
      {"./.vx_tmp/a", true},
      {"a/../.vx_tmp/b", true},
      {".vx_tmp/", true},
      {".vx_tmp", true},
      {"//.vx_tmp/a", false},  // only one leading slash is dropped: the first element is empty
      {".vx_tmp/../a", false},
      {"../.vx_tmp/a", false},
      {".VX_TMP/a", false},
      {".vx_tmpx/a", false},
      {".vx_tmp\\a", false},  // the backslash is no separator
      {"", false},
      {"notes/.vx_tmp/a", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(isScratchPath(c.path), c.want);
  }
}

}  // namespace
}  // namespace vx::cmd
