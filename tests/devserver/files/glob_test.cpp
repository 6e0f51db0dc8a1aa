// Tests of file name patterns.
#include "files/glob.h"

#include <gtest/gtest.h>

namespace {

// Runs a table of patterns against paths and compares the outcome of Glob::matches with the wanted
// one. A pattern without a slash is held against the file name alone, one with a slash against the
// whole path.
TEST(GlobPattern, MatchesNamesAndPaths) {
  struct Case {
    const char* pattern;
    const char* path;
    bool want;
  };
  const Case cases[] = {
      {"*.py", "src/deep/a.py", true},  // no "/": the file name alone
      {"*.py", "src/a.pyc", false},
      {"src/*.py", "src/a.py", true},
      {"src/*.py", "src/deep/a.py", false},
      {"src/**/*.py", "src/deep/er/a.py", true},
      {"src/**/*.py", "src/a.py", true},  // ** may stand for no folder
      {"**/test_*.py", "x/test_a.py", true},
      {"*.{md,txt}", "notes/a.txt", true},
      {"*.{md,txt}", "notes/a.rst", false},
      {"file?.txt", "file1.txt", true},
      {"file?.txt", "file12.txt", false},
      {"[a-c]*.md", "b.md", true},
      {"[!a-c]*.md", "b.md", false},
      {"[!a-c]*.md", "d.md", true},
      {"a\\*b", "a*b", true},
  };
  for (const Case& c : cases) {
    // Names the pattern and path in a failure, since the table rows have no names.
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.path);
    EXPECT_EQ(dev::files::Glob(c.pattern).matches(c.path), c.want);
  }
}

}  // namespace
