// The scratch-path test and the content escapes shared by `write file` and `write patch`.
#include "cmd/write.h"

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

TEST(UnescapeContent, TurnsThreeEscapesIntoControls) {
  struct Case {
    const char* in;
    std::string want;
  };
  const Case cases[] = {
      {R"(one\ntwo)", "one\ntwo"},
      {R"(a\tb\rc)", "a\tb\rc"},
      {R"(C:\new\table\rows)", "C:\new\table\rows"},  // Windows paths lose those backslashes
      {R"(a\\nb)", "a\\\nb"},                         // no escape for the backslash itself
      {R"(\x \\ \)", R"(\x \\ \)"},                   // every other backslash stays
      {R"(\\tt)", "\\\tt"},
      {"", ""},
      {"plain", "plain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(unescapeContent(c.in), c.want);
  }
}

}  // namespace
}  // namespace vx::cmd
