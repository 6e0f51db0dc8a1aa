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
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#endif
#include <unistd.h>
#include <csignal>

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

bool isRename(uint64_t nr) {
#ifdef SYS_rename
  if (nr == SYS_rename) return true;
#endif
  return nr == SYS_renameat || nr == SYS_renameat2;
}

// A child process that writes `content` to `file` and is held, traced, as it enters its rename:
// its temporary file is written, synced and locked, and not yet renamed. Gives its pid, or -1
// when it ended first.
pid_t writerHeldAtRename(const std::string& file, const std::string& content) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(2);
    ::raise(SIGSTOP);
    ::_exit(replaceFileAtomically(file, content, 0600) ? 0 : 1);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return -1;
  // Killed with us, should a failed assertion end the test early.
  ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  for (int signal = 0;;) {
    ::ptrace(PTRACE_SYSCALL, pid, nullptr, signal);
    if (::waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return -1;
    signal = 0;
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      signal = WSTOPSIG(status);  // not ours: delivered as it would be untraced
      continue;
    }
    __ptrace_syscall_info info{};
    if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) > 0 &&
        info.op == PTRACE_SYSCALL_INFO_ENTRY && isRename(info.entry.nr)) {
      return pid;
    }
  }
}

void killWriter(pid_t pid) {
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

// Writers killed between writing their temporary file and renaming it leave it behind; the next
// write of the same file removes it, and never the file of a writer still alive.
TEST(ReplaceFileAtomically, RemovesWhatKilledWritersLeft) {
  if (test::kUnderEmulator) GTEST_SKIP() << "the emulator runs no tracer";
  TempDir dir;
  const fs::path folder = dir.path() / ".claude";
  const std::string file = (folder / "settings.json").string();
  dir.write(".claude/settings.json", "{}\n");
  const pid_t alive = writerHeldAtRename(file, "{\"alive\": true}\n");
  ASSERT_GT(alive, 0);
  const pid_t killed = writerHeldAtRename(file, "{\"killed\": true}\n");
  ASSERT_GT(killed, 0);
  killWriter(killed);
  const std::vector<std::string> both = test::folderNames(folder);
  ASSERT_EQ(both.size(), 3u);

  ASSERT_TRUE(replaceFileAtomically(file, "{\"next\": 1}\n", 0644));
  std::vector<std::string> left = test::folderNames(folder);
  ASSERT_EQ(left.size(), 2u);
  const std::string aliveTemp = left[0] == "settings.json" ? left[1] : left[0];
  EXPECT_EQ(test::readFile(folder / aliveTemp), "{\"alive\": true}\n");
  EXPECT_EQ(test::readFile(file), "{\"next\": 1}\n");

  killWriter(alive);
  ASSERT_TRUE(replaceFileAtomically(file, "{\"next\": 2}\n", 0644));
  EXPECT_EQ(test::folderNames(folder), std::vector<std::string>{"settings.json"});
  EXPECT_EQ(test::readFile(file), "{\"next\": 2}\n");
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
