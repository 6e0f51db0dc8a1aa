// The upload plan on Windows: "\" and "/" in arguments, "/" in space paths, and drive and share
// roots as folder arguments.
#ifdef _WIN32
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/fs.h"
#include "localfs/collect.h"
#include "localfs/collect_windows.h"
#include "run_vx.h"

namespace vx::localfs {
namespace {

TEST(CollectWindows, SpacePathsUseSlashWhateverTheArgumentUses) {
  test::TempDir tmp;
  tmp.write("docs/guide/a.md", "aa");
  // Named in UTF-8, as every path vx holds is.
  std::filesystem::create_directories(pathFromUtf8(utf8FromPath(tmp.path()) + "\\docs\\caf\u00e9"));
  // The stream is a temporary, destroyed at the end of this statement, so the one byte is flushed
  // and the file closed before Collect walks the folder.
  std::ofstream(pathFromUtf8(utf8FromPath(tmp.path()) + "\\docs\\caf\u00e9\\\u00fc.txt")) << "u";
  tmp.write("docs/.hidden", "h");
  const std::string root = utf8FromPath(tmp.path());
  const std::string docs = root + "\\docs";
  struct Case {
    std::string arg;
    std::string dest;
    std::vector<std::string> wantRel;
  };
  // A folder argument puts its own name ahead of what lies below it, while a file argument adds
  // just its last element: with dest x\y, docs\guide\..\guide\a.md becomes x/y/a.md.
  const Case cases[] = {
      {docs, "/", {"docs/caf\u00e9/\u00fc.txt", "docs/guide/a.md"}},
      {root + "/docs/", "up", {"up/docs/caf\u00e9/\u00fc.txt", "up/docs/guide/a.md"}},
      {docs + "\\guide\\..\\guide\\a.md", "x\\y", {"x/y/a.md"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    auto plan = Collect({c.arg}, c.dest);
    ASSERT_TRUE(plan) << plan.error().message;
    std::vector<std::string> rel;
    for (const File& f : plan->files) rel.push_back(f.RelPath);
    EXPECT_EQ(rel, c.wantRel);
  }
  auto plan = Collect({docs}, "/");
  ASSERT_TRUE(plan);
  // The local path is the native one: read from there when sent.
  EXPECT_EQ(plan->files.back().LocalPath, docs + "\\guide\\a.md");
  EXPECT_EQ(plan->files.back().Size, 2);
  EXPECT_EQ(plan->skipped, 1);
}

TEST(CollectWindows, RootsNameNoFolder) {
  struct Case {
    std::string arg;
    std::string wantAbs;
    std::string wantElement;
  };
  const Case cases[] = {
      {"C:\\", "C:\\", ""},
      {"C:/", "C:\\", ""},
      {"C:\\\\", "C:\\", ""},
      {"\\\\server\\share\\", "\\\\server\\share\\", ""},
      {"\\\\server\\share", "\\\\server\\share", ""},
      {"//server/share/docs/", "\\\\server\\share\\docs", "docs"},
      {"C:\\a\\..\\b\\.\\c\\", "C:\\b\\c", "c"},
      {"C:/a", "C:\\a", "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    auto abs = absoluteClean(c.arg);
    // The dereferences below need a value, so a failure here ends the whole test, not just this
    // case.
    ASSERT_TRUE(abs) << abs.error().message;
    EXPECT_EQ(*abs, c.wantAbs);
    EXPECT_EQ(lastElement(*abs), c.wantElement);
  }
}

TEST(CollectWindows, FailuresNameTheArgument) {
  test::TempDir tmp;
  tmp.write("file.txt", "f");
  const std::string root = utf8FromPath(tmp.path());
  for (const std::string& arg : {root + "\\missing", root + "\\file.txt\\below"}) {
    SCOPED_TRACE(arg);
    auto plan = Collect({arg}, "/");
    ASSERT_FALSE(plan);
    // The message holds the argument as given, then the cleaned path; these arguments are already
    // clean and use backslashes, so both read alike. The system's own text follows and is left
    // unchecked.
    EXPECT_TRUE(plan.error().message.starts_with("cannot access " + arg + ": stat " + arg + ": "))
        << plan.error().message;
  }
}

}  // namespace
}  // namespace vx::localfs
#endif
