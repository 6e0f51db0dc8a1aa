// Tests of slash-path cleaning.
#include "text/slash_path.h"

#include <string>

#include <gtest/gtest.h>

namespace vx::text {
namespace {

// Path cleaning is checked purely on text, by comparing each input with its expected shortest
// form; no file needs to exist.
TEST(CleanSlashPath, AppliesTheLexicalRules) {
  struct Case {
    const char* in;
    const char* want;
  };
  // A ".." removes the preceding name, is dropped at the root, and otherwise accumulates in a
  // relative path. In abc/def/../../../ghi/jkl/../../../mno, the first three leave "..", the next
  // three remove jkl and ghi and add another, giving ../../mno. A path reduced to nothing becomes
  // ".".
  const Case cases[] = {
      {"", "."},
      {".", "."},
      {"./", "."},
      {"abc", "abc"},
      {"abc/def/", "abc/def"},
      {"abc//def//ghi", "abc/def/ghi"},
      {"abc/./def", "abc/def"},
      {"abc/.", "abc"},
      {"/", "/"},
      {"//abc", "/abc"},
      {"///abc//", "/abc"},
      {"/./abc/def", "/abc/def"},
      {"..", ".."},
      {"../", ".."},
      {"../../abc", "../../abc"},
      {"abc/def/ghi/../jkl", "abc/def/jkl"},
      {"abc/def/../..", "."},
      {"abc/def/../../..", ".."},
      {"abc/def/../../../ghi/jkl/../../../mno", "../../mno"},
      {"abc/../../././../def", "../../def"},
      {"/abc/def/../../..", "/"},
      {"/../a", "/a"},
      {".vx_tmp/../a", "a"},
      {"a/../.vx_tmp/b", ".vx_tmp/b"},
      {".vx_tmp/", ".vx_tmp"},
      {"..a/b..", "..a/b.."},
      {"a\\..\\b", "a\\..\\b"},  // the backslash is an ordinary character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(cleanSlashPath(c.in), c.want);
  }
}

}  // namespace
}  // namespace vx::text
