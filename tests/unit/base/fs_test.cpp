// Lexical path forms, folder creation and whole-file reads.
#include "base/fs.h"

#include <filesystem>

#include <gtest/gtest.h>
#include <unistd.h>

#include "run_vx.h"
#include "text/slash_path.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Local paths follow the same Clean rules as paths inside a space.
TEST(CleanPath, AgreesWithTheSlashPathRules) {
  const char* cases[] = {"",      ".",     "./",         "a/.",         "a/./b/", "a//b",
                         "//a",   "/",     "//",         "/..",         "..",     "../a",
                         "a/..",  "a/../", "a/../..",    "/a/b/..",     "a/b/",   "x/./y//z/",
                         "/../a", "./a",   "a/b/./../c", ".a/..b/.../c"};
  for (const char* c : cases) {
    SCOPED_TRACE(c);
    EXPECT_EQ(cleanPath(c), text::cleanSlashPath(c));
  }
  // Put together with "/", a path may hold a leading "//" as one element.
  EXPECT_EQ(cleanPath(fs::path("//") / "vx"), "/vx");
  EXPECT_EQ(cleanPath(fs::path("/a/") / "" / ".."), "/");
}

TEST(PathParts, DirAndBase) {
  struct Case {
    const char* path;
    const char* dir;
    const char* base;
  };
  const Case cases[] = {
      {"/a/b", "/a", "b"}, {"a/b/", "a/b", "b"}, {"a", ".", "a"},     {"/a", "/", "a"},
      {"/", "/", "/"},     {"", ".", "."},       {"a/..", "a", ".."}, {"a/b//", "a/b", "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(dirOf(c.path), c.dir);
    EXPECT_EQ(baseOf(c.path), c.base);
  }
}

TEST(AbsPath, AgainstTheCurrentFolder) {
  const std::string cwd = fs::current_path().string();
  EXPECT_EQ(absPath("x/../y/./z/").value(), cwd + "/y/z");
  EXPECT_EQ(absPath("").value(), cwd);
  EXPECT_EQ(absPath("/a//b/..").value(), "/a");
}

TEST(MkdirAll, CreatesParentsAndNamesWhatIsInTheWay) {
  TempDir dir;
  const std::string deep = (dir.path() / "a/b/c").string();
  ASSERT_TRUE(mkdirAll(deep + "/", 0755));
  EXPECT_TRUE(isDirectory(deep));
  EXPECT_TRUE(mkdirAll(deep, 0755));  // already there

  dir.write("file", "");
  auto blocked = mkdirAll((dir.path() / "file/sub/deeper").string(), 0755);
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().message, "mkdir " + (dir.path() / "file").string() + ": Not a directory");
  EXPECT_FALSE(isDirectory((dir.path() / "file").string()));
}

TEST(ReadFileIfExists, AbsentIsNotAnError) {
  TempDir dir;
  dir.write("file", "one\ntwo");
  fs::create_directory(dir.path() / "folder");
  EXPECT_EQ(readFileIfExists((dir.path() / "file").string()).value(), "one\ntwo");
  EXPECT_EQ(readFileIfExists((dir.path() / "missing").string()).value(), std::nullopt);
  EXPECT_EQ(readFileIfExists((dir.path() / "file/below").string()).value(), std::nullopt);

  const std::string folder = (dir.path() / "folder").string();
  auto unreadable = readFileIfExists(folder);
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error().message, "read " + folder + ": Is a directory");
}

}  // namespace
}  // namespace vx
