// Lexical path forms, folder creation and whole-file reads.
#include "base/fs.h"

#include <climits>
#include <csignal>
#include <filesystem>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "run_vx.h"
#include "text/slash_path.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

#ifndef _WIN32  // '/' alone separates; the Windows forms are in fs_windows_test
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
  EXPECT_EQ(joinPath("//", {"vx"}), "/vx");
}

// A name is bytes here: whatever they are, they pass through unchanged.
TEST(PathConversion, BytesPassUnchanged) {
  for (const char* name : {"/home/Jos\xC3\xA9/x", "d\xFFx", "a b/'c'"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(utf8FromPath(pathFromUtf8(name)), name);
    EXPECT_EQ(pathFromUtf8(name).native(), name);
  }
}
#endif

TEST(JoinPath, ElementsJoinedAndCleaned) {
  struct Case {
    const char* base;
    std::initializer_list<std::string_view> parts;
    const char* want;  // with "/", in the platform's form below
  };
  const Case cases[] = {
      {"/home/u/", {".agents", "skills", "vx"}, "/home/u/.agents/skills/vx"},
      {"/home/First Last", {".config", "vx", "links.json"}, "/home/First Last/.config/vx/links.json"},
      {"/home/Jos\xC3\xA9", {"x"}, "/home/Jos\xC3\xA9/x"},
      {"a", {"", "b"}, "a/b"},
      {"a", {}, "a"},
      {"a/b", {".."}, "a"},
      {"", {"x"}, "x"},
      {"/a/", {"", ".."}, "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(joinPath(c.base, c.parts), test::nativePath(pathFromUtf8(c.want)));
  }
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

#ifndef _WIN32  // '/' alone separates; the Windows forms are in fs_windows_test
TEST(AbsPath, AgainstTheCurrentFolder) {
  const std::string cwd = fs::current_path().string();
  EXPECT_EQ(absPath("x/../y/./z/").value(), cwd + "/y/z");
  EXPECT_EQ(absPath("").value(), cwd);
  EXPECT_EQ(absPath("/a//b/..").value(), "/a");
}
#endif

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

// Thousands of elements must not exhaust the stack, and a path the kernel would refuse part
// way down is refused before any folder is made.
TEST(MkdirAll, DeepPathsUpToThePlatformLimit) {
  TempDir dir;
  std::string tooLong = dir.path().string();
  for (int i = 0; i < 30000; ++i) tooLong += "/d";
  auto refused = mkdirAll(tooLong, 0755);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "mkdir " + tooLong + ": File name too long");
  EXPECT_TRUE(fs::is_empty(dir.path()));

  std::string longest = dir.path().string();
  while (longest.size() + 2 < PATH_MAX) longest += "/d";
  ASSERT_TRUE(mkdirAll(longest, 0755));
  EXPECT_TRUE(isDirectory(longest));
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

#ifndef _WIN32  // FIFOs are POSIX's
// Opening a FIFO without a writer would wait for ever; the alarm turns such a hang into a
// failed open instead of a stuck test.
TEST(ReadFileIfExists, NeverWaitsOnWhatIsNotARegularFile) {
  TempDir dir;
  const std::string fifo = (dir.path() / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct sigaction wake {};
  wake.sa_handler = [](int) {};  // no SA_RESTART: a blocked call returns EINTR
  struct sigaction previous {};
  ASSERT_EQ(::sigaction(SIGALRM, &wake, &previous), 0);
  for (const std::string& path : {fifo, std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    ::alarm(5);
    auto r = readFileIfExists(path);
    ::alarm(0);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "read " + path + ": not a regular file");
  }
  ::sigaction(SIGALRM, &previous, nullptr);
}
#endif

}  // namespace
}  // namespace vx
