// The content escapes of `write file`.
#include "cmd/write.h"

#include <gtest/gtest.h>

namespace vx::cmd {
namespace {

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
