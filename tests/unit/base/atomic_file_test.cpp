// Leftovers of writers that died before their rename: which are removed, and which never are.
#include "base/atomic_file.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/file.h>
#endif
#include <unistd.h>

#include "run_vx.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

#ifndef _WIN32  // a live writer's flock; the Windows form is in atomic_file_windows_test
TEST(RemoveStaleTemporaries, TakesOnlyAbandonedFilesOfTheWriter) {
  TempDir dir;
  const fs::path folder = dir.path() / "cfg";
  const std::string file = (folder / "credentials").string();
  dir.write("cfg/credentials", "apptoken=current\n");
  const char* abandoned[] = {".credentials.tmp-Ab12Cd", ".credentials.tmp-zzzzzz", ".credentials.tmp-000000"};
  for (const char* name : abandoned) dir.write(std::string("cfg/") + name, "apptoken=stale\n");
  // Left alone: a file a live writer holds, a link (perhaps to a file of the user's), a folder,
  // and every name the writer does not make.
  const std::vector<std::string> kept = {
      ".credentials.tmp-Held00",
      ".credentials.tmp-Link00",
      ".credentials.tmp-Dir000",
      ".credentials.tmp-abc",
      ".credentials.tmp-Ab-2Cd",
      ".credentials.tmp-Ab12Cd.x",
      "credentials.tmp-Ab12Cd",
      ".agent.tmp-Ab12Cd",
      "credentials",
      "mine",
  };
  dir.write("cfg/.credentials.tmp-Held00", "apptoken=being written\n");
  dir.write("cfg/mine", "the user's\n");
  fs::create_symlink("mine", folder / ".credentials.tmp-Link00");
  fs::create_directory(folder / ".credentials.tmp-Dir000");
  for (const char* name : {".credentials.tmp-abc", ".credentials.tmp-Ab-2Cd", ".credentials.tmp-Ab12Cd.x",
                           "credentials.tmp-Ab12Cd", ".agent.tmp-Ab12Cd"}) {
    dir.write(std::string("cfg/") + name, "");
  }
  const int held = ::open((folder / ".credentials.tmp-Held00").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  EXPECT_EQ(removeStaleTemporaries(file).value(), 3);
  std::vector<std::string> want = kept;
  std::sort(want.begin(), want.end());
  EXPECT_EQ(test::folderNames(folder), want);
  EXPECT_EQ(test::readFile(folder / "mine"), "the user's\n");

  // Once its writer is gone, the held one goes too; writing removes leftovers as well.
  ::close(held);
  ASSERT_TRUE(replaceFileAtomically(file, "apptoken=new\n", 0600));
  std::erase(want, ".credentials.tmp-Held00");
  EXPECT_EQ(test::folderNames(folder), want);
  EXPECT_EQ(removeStaleTemporaries(file).value(), 0);
}
#endif

TEST(RemoveStaleTemporaries, BesideTheLinkTarget) {
  TempDir dir;
  dir.write("dotfiles/.vx-credentials.tmp-Ab12Cd", "apptoken=stale\n");
  dir.write("dotfiles/vx-credentials", "apptoken=current\n");
  fs::create_directories(dir.path() / "cfg");
  VX_SKIP_WITHOUT_SYMBOLIC_LINKS();
  fs::create_symlink("../dotfiles/vx-credentials", dir.path() / "cfg/credentials");
  EXPECT_EQ(removeStaleTemporaries((dir.path() / "cfg/credentials").string()).value(), 1);
  EXPECT_EQ(test::folderNames(dir.path() / "dotfiles"), std::vector<std::string>{"vx-credentials"});
  EXPECT_EQ(removeStaleTemporaries((dir.path() / "missing/credentials").string()).value(), 0);
}

}  // namespace
}  // namespace vx
