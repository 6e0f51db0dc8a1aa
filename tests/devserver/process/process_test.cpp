// Tests of the child process runner: output capture, input, exit codes and time-outs.
#include "process/process.h"

#include <gtest/gtest.h>

#include <thread>

#include "temp_dir.h"

namespace {

using namespace std::chrono_literals;
using vx::test::TempDir;

dev::process::Result runShell(const std::string& script, const std::filesystem::path& dir,
                              std::chrono::milliseconds timeout = 10s, std::string input = "") {
  dev::process::Job job{{"/bin/sh", "-c", script}, dir, std::move(input), timeout, 1 << 20};
  auto result = dev::process::run(job);
  EXPECT_TRUE(result.has_value()) << result.error();
  return result.value_or(dev::process::Result{});
}

TEST(Process, CapturesOutputExitCodeAndWorkdir) {
  TempDir dir;
  auto r = runShell("printf out; printf err >&2; pwd >&2; exit 3", dir.path());
  EXPECT_EQ(r.out, "out");
  EXPECT_EQ(r.err, "err" + dir.path().string() + "\n");
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_FALSE(r.timedOut);
}

TEST(Process, FeedsStandardInput) {
  TempDir dir;
  std::string big(300000, 'x');  // more than a pipe holds, so writing and reading must interleave
  auto r = runShell("wc -c", dir.path(), 10s, big);
  EXPECT_EQ(r.out.find_first_not_of(' '), r.out.find("300000"));
}

TEST(Process, SignalGivesExitCodeAbove128) {
  TempDir dir;
  EXPECT_EQ(runShell("kill -9 $$", dir.path()).exitCode, 128 + 9);
}

// The background job would touch the marker after one second unless the whole
// process group is killed when the time-out expires.
TEST(Process, TimeoutKillsTheWholeGroup) {
  TempDir dir;
  const auto start = std::chrono::steady_clock::now();
  auto r = runShell("(sleep 1; touch marker) & echo started; sleep 30", dir.path(), 300ms);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_TRUE(r.timedOut);
  EXPECT_EQ(r.exitCode, 124);
  EXPECT_EQ(r.out, "started\n");
  std::this_thread::sleep_for(1500ms);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "marker"));
}

TEST(Process, BackgroundJobHoldingThePipesDoesNotHoldTheAnswer) {
  TempDir dir;
  const auto start = std::chrono::steady_clock::now();
  auto r = runShell("sleep 30 & echo done", dir.path(), 20s);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.out, "done\n");
  EXPECT_EQ(r.exitCode, 0);
}

TEST(Process, KeepsOnlyTheOutputLimit) {
  TempDir dir;
  dev::process::Job job{{"/bin/sh", "-c", "head -c 5000 /dev/zero"}, dir.path(), "", 10s, 100};
  auto r = dev::process::run(job);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->out.size(), 100u);
  EXPECT_TRUE(r->outTruncated);
}

TEST(Process, UnknownProgramIsAnError) {
  TempDir dir;
  dev::process::Job job;
  job.argv = {"no-such-program-vx"};
  job.workdir = dir.path();
  auto r = dev::process::run(job);
  ASSERT_FALSE(r.has_value());
  EXPECT_NE(r.error().find("no-such-program-vx"), std::string::npos);
}

}  // namespace

namespace {

// A job that leaves its own session through a double fork, writing its pid to `pidfile`;
// it would touch `marker` after one second if it survived.
constexpr const char* kEscapingJob =
    "(setsid sh -c 'echo $$ > pidfile; sleep 1; touch marker' &); "
    "while [ ! -s pidfile ]; do sleep 0.01; done; ";

TEST(Process, DescendantsThatLeaveTheGroupAreKilledToo) {
  struct Case {
    const char* name;
    std::string script;
    bool timedOut;
  };
  const Case cases[] = {
      {"TimedOut", std::string(kEscapingJob) + "sleep 30", true},
      {"EndedNormally", std::string(kEscapingJob) + "exit 0", false},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    TempDir dir;
    auto r = runShell(tc.script, dir.path(), 500ms);
    EXPECT_EQ(r.timedOut, tc.timedOut);
    std::this_thread::sleep_for(1500ms);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "marker"));
  }
}

}  // namespace
