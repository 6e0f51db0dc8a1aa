// The shipped skill package: the agents' skill texts and the background updater. The hook script
// has its own tests.
#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/process.h"
#include "run_in_process.h"
#include "run_vx.h"

namespace vx::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The agents' skill texts as the packaging writes them; every confirming example that Codex's
// skill gives is one that Codex's own rule asks the user about, so vx's hook lets it through.
TEST(AgentSkills, CodexsConfirmingExamplesAreWhatCodexAsksAbout) {
  const auto cmake = lookPath("cmake");
  if (!cmake) GTEST_SKIP() << "cmake is not installed";
  TempDir out;
  // CMake reads the -D definitions in order with -P, so OUT has to come before the script that
  // uses it.
  RunResult written = runProgram(
      out.path(), {"-DOUT=" + out.path().string(), "-P", VX_SOURCE_DIR "/packaging/agent-skills.cmake"},
      RunOptions{.binary = *cmake});
  // The loop below reads files this run writes, so a failed run has to stop the test here.
  ASSERT_EQ(written.status, 0) << written;
  for (const char* command : {"vx-codex", "vx-hermes", "vx-openclaw"}) {
    const std::string text = readFile(out.path() / command / "SKILL.md");
    // Looks for placeholders such as @NAME@ that were never filled in. Package names like
    // @lumo/vx-cli don't match, because the pattern takes only capitals and underscores between
    // two @ signs.
    EXPECT_FALSE(std::regex_search(text, std::regex("@[A-Z_]+@"))) << command;
  }
  const std::string codex = readFile(out.path() / "vx-codex/SKILL.md");
  std::vector<std::string> confirming;
  // Matches one code span between backticks that starts with `vx-codex ` and has --yes somewhere
  // in it. Excluding backticks inside keeps a match from running into the next span, and the group
  // leaves the backticks out of the command.
  const std::regex code("`(vx-codex [^`]*--yes[^`]*)`");
  for (auto it = std::sregex_iterator(codex.begin(), codex.end(), code); it != std::sregex_iterator(); ++it)
    confirming.push_back((*it)[1]);
  // Without a lower bound, a skill text whose examples no longer match the pattern would leave the
  // loop below empty and the test would pass having checked nothing.
  EXPECT_GE(confirming.size(), 4u);
  TempDir home;
  for (const std::string& line : confirming) {
    SCOPED_TRACE(line);
    // Built through the JSON library so that quotes or backslashes in an example are escaped
    // correctly.
    const std::string event = nlohmann::json{{"tool_input", {{"command", line}}}}.dump();
    RunResult r =
        runInProcess(home.path(), {"hook-pre-tool-use", "vx-codex"}, RunOptions{.stdinText = event});
    EXPECT_EQ(r.status, 0) << r;
    // No output on either stream means the hook gave no decision of its own and left the question
    // to Codex.
    EXPECT_EQ(r.out + r.err, "") << r;
  }
}

// Runs vx-updater.mjs of a shipped skill folder with the real node and a fake npm that records
// every call and lists one installed vx package ($FAKE_NPM_LS overrides the listing).
class UpdaterScriptE2E : public ::testing::Test {
 protected:
  // Keep this order: members are initialised as declared, and the paths below are built from `dir`
  // and then `home`.
  TempDir dir;
  fs::path home = fs::canonical(dir.path());
  fs::path configDir = home / ".config/vx";
  // Its modification time says when the last update ran; the tests move it back to make an hour
  // pass.
  fs::path stamp = configDir / "updater.stamp";
  // Exists while an update runs. It also goes by age, so a lock whose owner died doesn't block
  // updates for good.
  fs::path lock = configDir / "updater.lock";
  fs::path skill = home / "shipped/vx";
  std::string node;

  void SetUp() override {
    auto found = lookPath("node");
    if (!found) GTEST_SKIP() << "node is not installed";
    node = *found;
    copySharedSkill(skill);
    // Each call is logged with its arguments, and only `ls` answers. `install` does nothing and
    // succeeds. The listing includes left-pad to show that packages other than vx's are left
    // alone.
    fs::path npm = dir.write("fakebin/npm", R"sh(#!/bin/sh
echo "$*" >> "$HOME/npm.log"
case "$1" in
  ls)
    if [ -n "$FAKE_NPM_LS" ]; then echo "$FAKE_NPM_LS"
    else echo '{"dependencies": {"@lumo/vx-cli-hermes": {}, "left-pad": {}}}'; fi ;;
esac
)sh");
    // The updater can start this script as `npm` only if it is executable.
    fs::permissions(npm, fs::perms(0755));
  }

  RunResult update(std::map<std::string, std::string> env = {}) {
    // emplace leaves a PATH given by the caller alone, which is how NoNpm hides every npm.
    // Otherwise the fake folder comes first, ahead of the real npm that often sits beside node.
    env.emplace("PATH",
                (home / "fakebin").string() + ":" + fs::path(node).parent_path().string() + ":/usr/bin:/bin");
    return runProgram(home, {(skill / "scripts/vx-updater.mjs").string(), "--quiet", "--trigger=api-header"},
                      RunOptions{.binary = node, .env = env});
  }

  // An absent log reads as empty, so "npm was never called" can be compared like any other result.
  std::string npmLog() const { return fs::exists(home / "npm.log") ? readFile(home / "npm.log") : ""; }

  static void age(const fs::path& p, fs::file_time_type::duration by) {
    fs::last_write_time(p, fs::file_time_type::clock::now() - by);
  }
};

// The log of one full update: a listing, then one install that names only the vx package found in
// it.
constexpr const char* kOneUpdate =
    "ls -g --depth=0 --json\ninstall -g --allow-scripts=@lumo/vx-cli-hermes @lumo/vx-cli-hermes@latest\n";

TEST_F(UpdaterScriptE2E, AtMostOncePerHour) {
  RunResult first = update();
  EXPECT_EQ(first.status, 0) << first;
  EXPECT_EQ(first.out + first.err, "");
  EXPECT_EQ(npmLog(), kOneUpdate);
  EXPECT_TRUE(fs::exists(stamp));
  EXPECT_FALSE(fs::exists(lock));

  RunResult second = update();
  EXPECT_EQ(second.status, 0) << second;
  // The log hasn't grown at all: within the hour the updater stops before even listing the
  // packages.
  EXPECT_EQ(npmLog(), kOneUpdate);

  // Just over the hour, so the next run does the whole update again and the log holds it twice.
  age(stamp, 61min);
  update();
  EXPECT_EQ(npmLog(), std::string(kOneUpdate) + kOneUpdate);
}

TEST_F(UpdaterScriptE2E, OneRunAtATime) {
  fs::create_directories(configDir);
  dir.write(".config/vx/updater.lock", "4242\n");
  RunResult held = update();
  EXPECT_EQ(held.status, 0) << held;
  EXPECT_EQ(npmLog(), "");
  EXPECT_TRUE(fs::exists(lock));  // someone else's

  age(lock, 11min);  // its owner died
  update();
  EXPECT_EQ(npmLog(), kOneUpdate);
  EXPECT_FALSE(fs::exists(lock));
}

TEST_F(UpdaterScriptE2E, NeverFailsLoudly) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    std::string wantLog;
  };
  const Case cases[] = {
      {"NothingInstalled", {{"FAKE_NPM_LS", "{}"}}, "ls -g --depth=0 --json\n"},
      {"GarbageListing", {{"FAKE_NPM_LS", "npm ERR! oops"}}, "ls -g --depth=0 --json\n"},
      {"NoNpm", {{"PATH", (home / "nowhere").string()}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one home. A stamp left by the case before would hold back this run, and an
    // old log would be added to the expected one.
    fs::remove_all(configDir);
    fs::remove(home / "npm.log");
    RunResult r = update(c.env);
    EXPECT_EQ(r.status, 0) << r;
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(npmLog(), c.wantLog);
    EXPECT_FALSE(fs::exists(lock));
  }
}

}  // namespace
}  // namespace vx::test
