// Tests of path confinement inside a space folder.
#include "files/paths.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using dev::files::Follow;
using vx::test::TempDir;

// Checks the path rules in three layers: cleanSlashPath works on text alone, resolveInside also
// follows links on disk, and isInside compares two paths. The ResolveInside fixture builds a space
// folder with links leading in and out of it, and its tests only resolve paths there, without
// writing.
TEST(CleanSlashPath, FollowsTheUsualRules) {
  struct Case {
    const char* in;
    const char* want;
  };
  // Leading ".." elements survive in a relative path, as in "a/../../b" giving "../b", but vanish
  // at the root, so "/../a" gives "/a".
  const Case cases[] = {
      {"a/b/c", "a/b/c"}, {"a//b/./c/", "a/b/c"}, {"a/../b", "b"},
      {"../a", "../a"},   {"a/../../b", "../b"},  {"", "."},
      {"./", "."},        {"/a/../..", "/"},      {"/../a", "/a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(dev::files::cleanSlashPath(c.in), c.want);
  }
}

// Two separate temporary folders, so that a link from space to outside really leaves the space.
class ResolveInside : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(space.path() / "docs");
    space.write("docs/a.md", "a");
    fs::create_directory_symlink(outside.path(), space.path() / "out");
    // Dangling links: their targets do not exist yet, so a write would create them outside.
    fs::create_symlink(outside.path() / "secret", space.path() / "secret-link");
    // Here the missing target is a folder, so "gone/new.txt" has to be refused because of an
    // element in the middle of the path.
    fs::create_directory_symlink(outside.path() / "no-folder", space.path() / "gone");
    fs::create_directory_symlink(space.path() / "docs", space.path() / "docs-link");
  }
  TempDir outside;
  TempDir space;
};

TEST_F(ResolveInside, AcceptsPathsThatStayInside) {
  struct Case {
    const char* rel;
    const char* want;  // relative to the space
  };
  const Case cases[] = {
      {"docs/a.md", "docs/a.md"},
      {"docs/../docs/./a.md", "docs/a.md"},
      {"new/folder/file.txt", "new/folder/file.txt"},  // need not exist
      {"docs-link/a.md", "docs/a.md"},                 // a link that stays inside
      {".", "."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rel);
    auto got = dev::files::resolveInside(space.path(), c.rel);
    ASSERT_TRUE(got.has_value()) << got.error().message;
    // Comparing relative to the space shows where links led: "docs-link/a.md" comes back as
    // "docs/a.md".
    EXPECT_EQ(dev::files::relativeSlash(space.path(), *got), c.want);
  }
}

TEST_F(ResolveInside, RefusesPathsThatLeave) {
  // The empty path is refused, while "." is accepted as the space itself.
  const char* cases[] = {"",         "..",  "../x",        "docs/../../x", "/etc/passwd",
                         "out/file", "out", "secret-link", "gone/new.txt"};
  for (const char* rel : cases) {
    SCOPED_TRACE(rel);
    auto got = dev::files::resolveInside(space.path(), rel);
    ASSERT_FALSE(got.has_value()) << got->string();
    EXPECT_EQ(got.error().code, "INVALID_PATH");
  }
  // The explicit length keeps the NUL inside the view; without it the text would end at "docs/a".
  auto withNul = dev::files::resolveInside(space.path(), std::string_view("docs/a\0b", 8));
  EXPECT_FALSE(withNul.has_value());
}

// Deleting a link must remove the link, so its own location counts, not its target.
TEST_F(ResolveInside, ParentOnlyKeepsTheLinkItself) {
  auto link = dev::files::resolveInside(space.path(), "out", Follow::parentOnly);
  ASSERT_TRUE(link.has_value());
  EXPECT_EQ(*link, space.path() / "out");
  // Only the last element is left unfollowed, so a link earlier in the path still counts as
  // leaving.
  EXPECT_FALSE(dev::files::resolveInside(space.path(), "out/file", Follow::parentOnly).has_value());
}

// A plain prefix test would take "/data/team2/a" for a path inside "/data/team". A folder counts
// as inside itself.
TEST(IsInside, ComparesWholeElements) {
  EXPECT_TRUE(dev::files::isInside("/data/team", "/data/team"));
  EXPECT_TRUE(dev::files::isInside("/data/team", "/data/team/a"));
  EXPECT_FALSE(dev::files::isInside("/data/team", "/data/team2/a"));
  EXPECT_FALSE(dev::files::isInside("/data/team", "/data"));
}

}  // namespace
