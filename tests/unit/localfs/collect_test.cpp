// Tests of the upload plan: skip rule, space paths, and walks over real folders.
#include "localfs/collect.h"

#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#ifndef _WIN32
#include <pwd.h>
#endif
#include <sys/stat.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif
#include <unistd.h>

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include "run_vx.h"
#ifdef _WIN32
#include "base/win32.h"
#endif

namespace vx::localfs {

void PrintTo(const File& f, std::ostream* os) {
  *os << "{" << f.LocalPath << ", " << f.RelPath << ", " << f.Size << "}";
}
bool operator==(const File& a, const File& b) {
  return a.LocalPath == b.LocalPath && a.RelPath == b.RelPath && a.Size == b.Size;
}
void PrintTo(const SkippedEntry& e, std::ostream* os) { *os << "{" << e.RelPath << ", " << e.Reason << "}"; }
bool operator==(const SkippedEntry& a, const SkippedEntry& b) {
  return a.RelPath == b.RelPath && a.Reason == b.Reason;
}

namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Two rules are checked: any name that begins with a dot is skipped, and so is a name equal to a
// table entry, letter for letter. The function expects a single name, so "node_modules/x" does not
// match.
TEST(IsSkipped, MatchesDotNamesAndWholeTableNames) {
  struct Case {
    const char* name;
    bool want;
  };
  const Case cases[] = {
      {".env", true},          {".", true},
      {".DS_Store", true},     {"node_modules", true},
      {"__pycache__", true},   {"venv", true},
      {"env", true},           {"vendor", true},
      {"target", true},        {"build", true},
      {"bin", true},           {"obj", true},
      {"dist", true},          {"out", true},
      {"coverage", true},      {"Node_Modules", false},  // case-sensitive
      {"BUILD", false},        {"env.txt", false},       // whole names only
      {"build.gradle", false}, {"my.env", false},
      {"outs", false},         {"", false},
      {"a.md", false},         {"node_modules/x", false},  // no path matching
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isSkipped(c.name), c.want);
  }
}

TEST(JoinSpacePath, CleansEachElementAndKeepsInnerPieces) {
  struct Case {
    const char* destDir;
    std::vector<std::string> elems;
    const char* want;
  };
  // Backslashes become slashes and the outer slashes go, so "team\notes\" with "x.txt" gives
  // "team/notes/x.txt". Inner pieces are left alone: "a//b" and "a/../b" keep their form. Elements
  // that are empty, "." or just "/" add nothing, not even a separator.
  const Case cases[] = {
      {"/", {"docs", "guide/a.md"}, "docs/guide/a.md"},
      {"", {"x.txt"}, "x.txt"},
      {".", {"x.txt"}, "x.txt"},
      {"//", {"x.txt"}, "x.txt"},
      {"team\\notes\\", {"x.txt"}, "team/notes/x.txt"},
      {"/team/notes/", {"x.txt"}, "team/notes/x.txt"},
      {"./x", {"y"}, "./x/y"},
      {"a//b", {"c"}, "a//b/c"},
      {"a/../b", {"c"}, "a/../b/c"},
      {"/", {"/", "a.md"}, "a.md"},                           // the file-system root adds no folder element
      {"d", {"dir", "sub\\name.txt"}, "d/dir/sub/name.txt"},  // a backslash separates everywhere
      {"d", {"\\lead", "trail\\"}, "d/lead/trail"},
      {"d", {".", ""}, "d"},
      {"/", {}, ""},
      {"", {"", "."}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destDir);
    EXPECT_EQ(joinSpacePath(c.destDir, c.elems), c.want);
  }
}

// A planned file below `root`.
File planned(const fs::path& root, const std::string& local, const std::string& rel, int64_t size) {
  // The local path is put into native form because the plan holds paths to open on this system,
  // while the relative path keeps "/" everywhere.
  return File{test::nativePath(root / local), rel, size};
}

TEST(Collect, WalksDepthFirstInByteOrderWithSkipsAndPruning) {
  TempDir tmp;
  const fs::path& t = tmp.path();
  tmp.write("docs/b.md", "bb");
  tmp.write("docs/a.md", "a");
  tmp.write("docs/Z.md", "ZZZ");
  tmp.write("docs/sub/c.md", "cccc");
  tmp.write("docs/sub-x.md", "x");  // '-' sorts before '/': still after sub's own files
  tmp.write("docs/sub/.git/config", "ignored");
  tmp.write("docs/.hidden", "h");
  tmp.write("docs/.DS_Store", "d");
  tmp.write("docs/env", "e");
  tmp.write("docs/env.txt", "ee");
  tmp.write("docs/build.gradle", "g");
  tmp.write("docs/Vendor/x.js", "xx");  // the table's names are whole and case-sensitive
  tmp.write("docs/node_modules/y.js", "yy");
  tmp.write("docs/node_modules/.DS_Store", "d");  // inside a pruned folder: not counted
  // An empty folder leaves no trace: it gives no planned file and does not raise the skip count.
  fs::create_directories(t / "docs/empty");

  // The destination "/" adds no prefix, so the relative paths begin with "docs", the last element
  // of the argument.
  auto plan = Collect({(t / "docs").string()}, "/");
  ASSERT_TRUE(plan) << plan.error().message;
  // Names are compared by byte within each folder, so "Vendor" and "Z.md" come before "a.md".
  // "sub" sorts before "sub-x.md" as a name, which puts the folder's files first, although the
  // full path "docs/sub-x.md" would sort before "docs/sub/c.md".
  const std::vector<File> want = {
      planned(t, "docs/Vendor/x.js", "docs/Vendor/x.js", 2),
      planned(t, "docs/Z.md", "docs/Z.md", 3),
      planned(t, "docs/a.md", "docs/a.md", 1),
      planned(t, "docs/b.md", "docs/b.md", 2),
      planned(t, "docs/build.gradle", "docs/build.gradle", 1),
      planned(t, "docs/env.txt", "docs/env.txt", 2),
      planned(t, "docs/sub/c.md", "docs/sub/c.md", 4),
      planned(t, "docs/sub-x.md", "docs/sub-x.md", 1),
  };
  EXPECT_EQ(plan->files, want);
  // Only skipped files are counted. The pruned folders .git and node_modules add nothing, neither
  // for themselves nor for what they hold.
  EXPECT_EQ(plan->skipped, 3);  // .DS_Store, .hidden, env
}

TEST(Collect, ArgumentsInOrderShareOneSkipCount) {
  TempDir tmp;
  const fs::path& t = tmp.path();
  tmp.write("notes/today/x.txt", "12345");
  tmp.write("notes/today/.env", "secret");
  tmp.write("node_modules/pkg/index.js", "js");
  tmp.write("node_modules/pkg/.npmrc", "rc");
  tmp.write(".config/app.toml", "t");
  tmp.write("bin", "not a folder");

  // The arguments mix named files with named folders. The skip rule applies to a named file, so
  // .env and bin are dropped, but it does not apply to a named folder, so node_modules and .config
  // are walked.
  const std::vector<std::string> args = {(t / "notes/today/x.txt").string(),
                                         (t / "notes/today/.env").string(),
                                         (t / "node_modules").string(),
                                         (t / ".config").string(),
                                         (t / "bin").string(),
                                         (t / "notes/today/x.txt").string()};
  auto plan = Collect(args, "team\\notes\\");
  ASSERT_TRUE(plan) << plan.error().message;
  // A named file keeps only its last element, so notes/today/x.txt lands at team/notes/x.txt. A
  // named folder keeps its own name in front of what is inside it.
  const std::vector<File> want = {
      planned(t, "notes/today/x.txt", "team/notes/x.txt", 5),
      // Named folders are walked whatever their own name.
      planned(t, "node_modules/pkg/index.js", "team/notes/node_modules/pkg/index.js", 2),
      planned(t, ".config/app.toml", "team/notes/.config/app.toml", 1),
      planned(t, "notes/today/x.txt", "team/notes/x.txt", 5),  // named twice, planned twice
  };
  EXPECT_EQ(plan->files, want);
  EXPECT_EQ(plan->skipped, 3);  // .env named, .npmrc walked, bin named
}

TEST(Collect, CleansArgumentsWithoutResolvingLinks) {
  TempDir tmp;
  const fs::path& t = tmp.path();
  tmp.write("real/a.txt", "aaa");
  // The check comes before the first link is made, so a system that cannot create symbolic links
  // skips the test instead of failing in the setup.
  VX_SKIP_WITHOUT_SYMBOLIC_LINKS();
  fs::create_directory_symlink(t / "real", t / "alias");

  // ".." is removed lexically: alias/.. is the temporary folder, not real's parent.
  auto plan = Collect({t.string() + "//alias/./../real/", t.string() + "/alias/../alias/a.txt"}, "/");
  ASSERT_TRUE(plan) << plan.error().message;
  // In the first argument the doubled slash and "." drop out and alias/.. cancels, leaving real.
  // The second ends as alias/a.txt with the link still in its local path, so one file on disk is
  // planned under two local paths.
  const std::vector<File> want = {planned(t, "real/a.txt", "real/a.txt", 3),
                                  planned(t, "alias/a.txt", "a.txt", 3)};
  EXPECT_EQ(plan->files, want);
}

// A walk sends a link only when it leads to a file inside the walked folder, every link on the
// way resolved; every other link is counted and named with its reason. A link named on the
// command line is followed wherever it leads.
TEST(Collect, WalkedLinksStayInsideTheFolder) {
  TempDir tmp;
  const fs::path& t = tmp.path();
  tmp.write("secret.txt", "top secret");
  tmp.write("outside-dir/inner.txt", "o");
  tmp.write("tree2/x.txt", "x");  // beside tree, its name starting with tree's
  tmp.write("tree/plain.txt", "p");
  tmp.write("tree/sub/inner.txt", "inner");
  VX_SKIP_WITHOUT_SYMBOLIC_LINKS();
  auto link = [&](const char* at, const fs::path& to) {
    if (fs::is_directory(fs::path(at).parent_path() / to)) {
      fs::create_directory_symlink(to, t / at);
    } else {
      fs::create_symlink(to, t / at);
    }
  };
  // Relative targets are read from the link's folder, so the directory test runs from t.
  const test::WorkingFolder here(t);
  link("tree/to-secret", fs::path("..") / "secret.txt");
  link("tree/to-sibling", fs::path("..") / "tree2" / "x.txt");
  link("tree/to-outside-dir", t / "outside-dir");
  link("tree/.hidden-link", fs::path("..") / "secret.txt");  // the name rule comes first
  link("tree/dangling", "nowhere");
  link("tree/to-inner", fs::path("sub") / "inner.txt");
  link("tree/escape-and-return", fs::path("..") / "tree" / "plain.txt");
  link("hop-out", fs::path("tree") / "sub" / "inner.txt");
  link("tree/hop", fs::path("..") / "hop-out");  // through a link outside, to a file inside
  link("tree/sub/hop2", fs::path("..") / ".." / "secret.txt");
  link("tree/hop-secret", fs::path("sub") / "hop2");  // through a link inside, to a file outside
  link("tree/sub/back-up", fs::path("..") / "plain.txt");
  link("tree/to-sub", "sub");
  link("tree/to-self", ".");
  link("tree-alias", "tree");
  link("named-link", "secret.txt");

#ifdef _WIN32
  const std::string noFile = win32::errorText(ERROR_FILE_NOT_FOUND);
#else
  const std::string noFile = "No such file or directory";
#endif
  // What a walk of `folder` (named as `arg`) gives, in plan order.
  auto walked = [&](const std::string& folder, const std::string& arg) {
    auto file = [&](const std::string& rel, int64_t size) {
      return File{test::nativePath(t / folder / rel), folder + "/" + rel, size};
    };
    auto skip = [&](const std::string& rel, const std::string& reason) {
      return SkippedEntry{folder + "/" + rel, reason};
    };
    Plan plan;
    plan.files = {file("escape-and-return", 1), file("hop", 5),           file("plain.txt", 1),
                  file("sub/back-up", 1),       file("sub/inner.txt", 5), file("to-inner", 5)};
    plan.explained = {
        skip("dangling", "link that cannot be followed: " + noFile),
        skip("hop-secret", "link to a file outside " + arg),
        skip("sub/hop2", "link to a file outside " + arg),
        skip("to-outside-dir", "link to a folder outside " + arg),
        skip("to-secret", "link to a file outside " + arg),
        skip("to-self", "link to a folder"),
        skip("to-sibling", "link to a file outside " + arg),
        skip("to-sub", "link to a folder"),
    };
    plan.skipped = 1 + static_cast<int64_t>(plan.explained.size());  // .hidden-link too
    return plan;
  };
  Plan named;
  named.files = {File{test::nativePath(t / "named-link"), "named-link", 10}};
  struct Case {
    const char* arg;
    Plan want;
  };
  const Case cases[] = {
      {"tree", walked("tree", "tree")},
      {"./tree/", walked("tree", "./tree/")},
      // A folder named through a link is that folder: what lies in it is inside.
      {"tree-alias", walked("tree-alias", "tree-alias")},
      {"named-link", named},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    auto plan = Collect({c.arg}, "/");
    ASSERT_TRUE(plan) << plan.error().message;
    EXPECT_EQ(plan->files, c.want.files);
    EXPECT_EQ(plan->explained, c.want.explained);
    EXPECT_EQ(plan->skipped, c.want.skipped);
  }
}

TEST(Collect, FirstFailureEndsWithoutPartialPlan) {
  TempDir tmp;
  const fs::path& t = tmp.path();
  tmp.write("ok.txt", "ok");
#ifdef _WIN32
  const std::string noFile = win32::errorText(ERROR_FILE_NOT_FOUND);
  const std::string noFolder = win32::errorText(ERROR_PATH_NOT_FOUND);
#else
  const std::string noFile = "No such file or directory", noFolder = "Not a directory";
#endif
  const std::string missing = (t / "missing").string();
  // The good file comes first and a second missing path last. The error names the first missing
  // path, which shows that the failure ends the collection and the file already planned is not
  // returned.
  auto plan = Collect({(t / "ok.txt").string(), missing, (t / "also-missing").string()}, "/");
  ASSERT_FALSE(plan);
  EXPECT_EQ(plan.error().message, "cannot access " + missing + ": stat " + missing + ": " + noFile);

  // The argument as given, the path cleaned.
  const std::string below = t.string() + "/ok.txt/x";
  auto underAFile = Collect({below}, "/");
  ASSERT_FALSE(underAFile);
  EXPECT_EQ(underAFile.error().message,
            "cannot access " + below + ": stat " + test::nativePath(below) + ": " + noFolder);
}

#ifndef _WIN32  // folder permissions and an unprivileged child are POSIX's
// Runs Collect in a child process as an unprivileged user when we are root, since root reads
// folders whatever their permissions. Gives the error text, or "" when Collect succeeded.
std::string collectErrorUnprivileged(const std::vector<std::string>& args) {
  // The child has its own copy of memory after the fork, so the error text has to come back
  // through a pipe.
  int fds[2];
  if (::pipe(fds) != 0) return "pipe failed";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    // The group is changed before the user, because a process that has given up root can no longer
    // change its group. If any step fails the child exits with 2 and does not run Collect with
    // root's rights.
    if (::geteuid() == 0) {
      const passwd* nobody = ::getpwnam("nobody");
      if (nobody == nullptr || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) ::_exit(2);
    }
    auto plan = Collect(args, "/");
    const std::string text = plan ? "" : plan.error().message;
    // Success writes zero bytes, which the parent reads as an empty string. The child leaves
    // through _exit so that it does not run the test program's exit handlers or flush buffers
    // copied from the parent.
    if (::write(fds[1], text.data(), text.size()) < 0) ::_exit(3);
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string text;
  char buffer[512];
  // The loop ends when the child exits, since the parent has closed its own writing end. Reading
  // comes before waitpid because a child blocked on a full pipe would never exit.
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A signal or an exit code of 2 or 3 gives a fixed text, so a broken child cannot pass for an
  // empty, successful result.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
  return text;
}

TEST(Collect, UnlistableFolderFailsTheWalkEvenWhenItsNameIsSkipped) {
  TempDir tmp;
  const fs::path& t = tmp.path();
  tmp.write("proj/a.txt", "a");
  tmp.write("proj/node_modules/x.js", "x");
  tmp.write("locked/b.txt", "b");
  // The unprivileged child must reach the tree.
  for (const fs::path& p : {t, t / "proj", t / "locked"}) fs::permissions(p, fs::perms(0755));
  // Permissions are removed only after the files are written, since nothing could be created in
  // these folders afterwards by an ordinary user.
  fs::permissions(t / "proj/node_modules", fs::perms::none);
  fs::permissions(t / "locked", fs::perms::none);

  const std::string proj = (t / "proj").string();
  // The message names the argument after "walk" and the folder that could not be opened after
  // "open". Here they differ: a folder that would be pruned by name is still opened first. For
  // locked, below, they are the same path.
  EXPECT_EQ(collectErrorUnprivileged({proj}),
            "walk " + proj + ": open " + proj + "/node_modules: Permission denied");
  const std::string locked = (t / "locked").string();
  EXPECT_EQ(collectErrorUnprivileged({locked}),
            "walk " + locked + ": open " + locked + ": Permission denied");
}
#endif

TEST(Collect, RelativeArgumentsStartAtTheWorkingFolder) {
  TempDir tmp;
  tmp.write("proj/a.txt", "a");
  tmp.write("proj/sub/b.txt", "bb");
  const fs::path proj = tmp.path() / "proj";
  // This is declared after tmp and so destroyed before it. It needs a name, because an unnamed
  // temporary would be gone before Collect runs.
  const test::WorkingFolder here(tmp.path());
  auto plan = Collect({"proj/.", "proj/sub/../a.txt"}, "/");
  ASSERT_TRUE(plan) << plan.error().message;
  // Relative arguments still give absolute local paths. "proj/." cleans to "proj", which becomes
  // the leading folder, while "proj/sub/../a.txt" names a file and keeps only "a.txt".
  const std::vector<File> want = {planned(proj, "a.txt", "proj/a.txt", 1),
                                  planned(proj, "sub/b.txt", "proj/sub/b.txt", 2),
                                  planned(proj, "a.txt", "a.txt", 1)};
  EXPECT_EQ(plan->files, want);
}

}  // namespace
}  // namespace vx::localfs
