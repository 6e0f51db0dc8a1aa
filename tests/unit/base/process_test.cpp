// Starting programs, waiting for them and reading what they print.
#include "base/process.h"

#include "run_vx.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace vx {
namespace {

#ifndef _WIN32  // sh scripts, signals and pipes; the Windows forms are in process_windows_test
TEST(CaptureOutput, StandardOutputOnlyAndHowItEnded) {
  struct Case {
    const char* script;
    const char* want;  // the output, or "error: " and the message
  };
  const Case cases[] = {
      {"echo out; echo err >&2", "out\n"},
      {"read line || echo end of input", "end of input\n"},
      {"echo partial; exit 3", "error: exit status 3"},
      {"kill -KILL $$", "error: signal: killed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    auto out = captureOutput("/bin/sh", {"-c", c.script});
    EXPECT_EQ(out ? *out : "error: " + out.error().message, c.want);
  }
  auto missing = captureOutput("/nonexistent/program", {});
  ASSERT_FALSE(missing);
  // Under an emulator, posix_spawn's child cannot hand back its exec error through the memory
  // the two share, since the emulator gives the child a copy; its status 127 is all that comes back.
  EXPECT_EQ(missing.error().message, vx::test::kUnderEmulator
                                         ? "exit status 127"
                                         : "fork/exec /nonexistent/program: No such file or directory");
}

// The last of two entries for one name is the one the child sees.
TEST(Spawn, LastEntryOfANameWins) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  auto pid = spawn("/bin/sh", {"sh", "-c", "printf %s \"$V\""}, {"V=first", "PATH=/bin", "V=second"}, fds[1]);
  ::close(fds[1]);
  ASSERT_TRUE(pid) << pid.error().message;
  char buf[64];
  ssize_t n = ::read(fds[0], buf, sizeof buf);
  ::close(fds[0]);
  EXPECT_TRUE(waitForExit(*pid));
  EXPECT_EQ(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0), "second");
}
#endif

}  // namespace
}  // namespace vx
