// Invocation channel, command names and sign-in hints.
#include "config/channel.h"
#include "config/agents.h"

#include <gtest/gtest.h>

#include "run_vx.h"
#include "scoped_env.h"

namespace vx::config {
namespace {

using test::ScopedEnv;

// Starts each test with no channel marker set, so the machine running it cannot influence the
// result.
class ChannelTest : public ::testing::Test {
 protected:
  // Declared before env, whose initializer reads its path.
  test::TempDir home;
  ScopedEnv env{{"USERPROFILE", home.path().string()}, {"VX_AGENT", std::nullopt},
                {"CLAUDE_PLUGIN_ROOT", std::nullopt},  {"PLUGIN_ROOT", std::nullopt},
                {"HERMES_HOME", std::nullopt},         {"OPENCLAW_HOME", std::nullopt},
                {"OPENCLAW_STATE_DIR", std::nullopt},  {"OPENCLAW_CONFIG_PATH", std::nullopt}};
};

// A known VX_AGENT wins, then the marker variables, and the agent file decides when those are
// unset. An unknown VX_AGENT does not end the search: with "emacs" and HERMES_HOME set, the answer
// is hermes.
TEST_F(ChannelTest, DetectionOrder) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> vars;
    // Empty means that no file is written, not that an empty one is.
    std::string agentFile;
    std::string want;
  };
  const Case cases[] = {
      {"Nothing", {}, "", ""},
      {"AgentAliasMixedCase", {{"VX_AGENT", "  Claude-Code "}}, "", "cc"},
      {"UnknownAgentFallsThrough", {{"VX_AGENT", "emacs"}, {"HERMES_HOME", "/h"}}, "", "hermes"},
      {"PluginRootBeatsHermes", {{"CLAUDE_PLUGIN_ROOT", "/p"}, {"HERMES_HOME", "/h"}}, "", "cc"},
      {"BlankMarkerIgnored", {{"PLUGIN_ROOT", "  "}}, "", ""},
      {"OpenclawStateDir", {{"OPENCLAW_STATE_DIR", "/s"}}, "", "openclaw"},
      {"AgentFile", {}, "hermes\n", "hermes"},
      {"AgentFileTwoWords", {}, "codex\nother", ""},
      {"AgentFileAlias", {}, "ob", "openclaw"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv vars;
    for (const auto& [k, v] : c.vars) vars.set(k, v);
    // The home directory is shared by all cases, so a file left by an earlier one would answer for
    // a case that expects none.
    std::filesystem::remove(home.path() / ".config/vx/agent");
    if (!c.agentFile.empty()) home.write(".config/vx/agent", c.agentFile);
    EXPECT_EQ(DetectInvocationChannel(), c.want);
  }
}

// VX_AGENT outranks the file name even when its value is unknown: vx-hermes run with "unknown"
// gives vx, not vx-hermes. Without it the name counts, after either kind of slash and without
// .exe.
TEST_F(ChannelTest, CommandName) {
  struct Case {
    const char* argv0;
    const char* agent;  // nullptr: unset
    const char* want;
  };
  const Case cases[] = {
      {"/usr/bin/vx-hermes.exe", nullptr, "vx-hermes"},
      {"vx-openclaw", nullptr, "vx-openclaw"},
      // Where the file system ignores letter case, VX-CODEX starts vx-codex.
      {"/x/VX-CODEX.EXE", nullptr, platformNameCase() == NameCase::IgnoreAscii ? "vx-codex" : "vx"},
      {"/x/vx-hermes", "codex", "vx-codex"},
      {"/x/vx-hermes", "Claude", "vx"},
      {"/x/vx-hermes", "unknown", "vx"},
      {"C:\\Tools\\vx-hermes.exe", nullptr, "vx-hermes"},
      {"C:\\Tools/sub\\vx-codex", nullptr, "vx-codex"},
      {"D:\\a\\b/vx-openclaw.exe", nullptr, "vx-openclaw"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv0);
    // A null agent must become nullopt, as std::string cannot be built from a null pointer.
    ScopedEnv vars{{"VX_AGENT", c.agent ? std::optional<std::string>(c.agent) : std::nullopt}};
    EXPECT_EQ(invocationCommandName(c.argv0), c.want);
  }
}

TEST(AuthNotConfiguredHint, NamesTheChannelsCommand) {
  EXPECT_EQ(AuthNotConfiguredHint("hermes"),
            "  请尝试安装或更新 @lumo/vx-cli-hermes，然后执行: vx-hermes login <token>");
  EXPECT_EQ(AuthNotConfiguredHint("codex"),
            "  请尝试安装或更新 @lumo/vx-cli-codex，然后执行: vx-codex login <token>");
  // Only the endings are compared here: without a channel the hint keeps the login command for
  // manual local use, while cc says not to make the user log in by command line.
  EXPECT_TRUE(AuthNotConfiguredHint("").ends_with("仅本地手动使用 vx CLI 时才执行: vx login <token>"));
  EXPECT_TRUE(AuthNotConfiguredHint("cc").ends_with("不要让用户执行命令行登录。"));
}

}  // namespace
}  // namespace vx::config
