// Invocation channel, command names and sign-in hints.
#include "config/channel.h"

#include <gtest/gtest.h>

#include "run_vx.h"
#include "scoped_env.h"

namespace vx::config {
namespace {

using test::ScopedEnv;

// Clears the variables that could name a channel and points the home at an empty folder. home must
// stay declared before env, whose initializer reads home.path(); members are initialized in
// declaration order.
class ChannelTest : public ::testing::Test {
 protected:
  test::TempDir home;
  ScopedEnv env{{"USERPROFILE", home.path().string()}, {"VX_AGENT", std::nullopt},
                {"CLAUDE_PLUGIN_ROOT", std::nullopt},  {"PLUGIN_ROOT", std::nullopt},
                {"HERMES_HOME", std::nullopt},         {"OPENCLAW_HOME", std::nullopt},
                {"OPENCLAW_STATE_DIR", std::nullopt},  {"OPENCLAW_CONFIG_PATH", std::nullopt}};
};

TEST_F(ChannelTest, DetectionOrder) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> vars;
    std::string agentFile;
    std::string want;
  };
  // VX_AGENT is trimmed and matched in any case, but an unknown value such as "emacs" does not
  // stop the search: HERMES_HOME still gives "hermes". A marker holding only spaces counts as
  // unset, and an agent file with two words names nothing.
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
    // ScopedEnv does not cover files, so the agent file goes by hand; otherwise a case without one
    // would read what an earlier case wrote. Removing a file that is not there is no error.
    std::filesystem::remove(home.path() / ".config/vx/agent");
    if (!c.agentFile.empty()) home.write(".config/vx/agent", c.agentFile);
    EXPECT_EQ(DetectInvocationChannel(), c.want);
  }
}

#ifdef _WIN32
constexpr bool kChannelBackslashSeparates = true;
#else
constexpr bool kChannelBackslashSeparates = false;
#endif

TEST_F(ChannelTest, CommandName) {
  struct Case {
    const char* argv0;
    const char* agent;  // nullptr: unset
    const char* want;
  };
  // A set VX_AGENT decides over the program's file name, so even "unknown" turns vx-hermes into
  // plain "vx". File names match by exact case, hence VX-CODEX gives "vx", while the variable
  // accepts "Claude". In the last row the final separator is "/", so the answer is the same on
  // every platform.
  const Case cases[] = {
      {"/usr/bin/vx-hermes.exe", nullptr, "vx-hermes"},
      {"vx-openclaw", nullptr, "vx-openclaw"},
      {"/x/VX-CODEX", nullptr, "vx"},
      {"/x/vx-hermes", "codex", "vx-codex"},
      {"/x/vx-hermes", "Claude", "vx"},
      {"/x/vx-hermes", "unknown", "vx"},
      // "\\" separates only on Windows; elsewhere it is part of the file's name.
      {"C:\\Tools\\vx-hermes.exe", nullptr, kChannelBackslashSeparates ? "vx-hermes" : "vx"},
      {"C:\\Tools/sub\\vx-codex", nullptr, kChannelBackslashSeparates ? "vx-codex" : "vx"},
      {"D:\\a\\b/vx-openclaw.exe", nullptr, "vx-openclaw"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv0);
    // The null check comes first because a std::string must not be built from a null pointer;
    // nullopt unsets the variable for this case.
    ScopedEnv vars{{"VX_AGENT", c.agent ? std::optional<std::string>(c.agent) : std::nullopt}};
    EXPECT_EQ(invocationCommandName(c.argv0), c.want);
  }
}

// Agent channels get their own package and command in the hint. With no channel the hint ends in a
// manual login, and for "cc" it ends by saying not to have the user log in on the command line.
TEST(AuthNotConfiguredHint, NamesTheChannelsCommand) {
  EXPECT_EQ(AuthNotConfiguredHint("hermes"),
            "  请尝试安装或更新 @lumo/vx-cli-hermes，然后执行: vx-hermes login <token>");
  EXPECT_EQ(AuthNotConfiguredHint("codex"),
            "  请尝试安装或更新 @lumo/vx-cli-codex，然后执行: vx-codex login <token>");
  EXPECT_TRUE(AuthNotConfiguredHint("").ends_with("仅本地手动使用 vx CLI 时才执行: vx login <token>"));
  EXPECT_TRUE(AuthNotConfiguredHint("cc").ends_with("不要让用户执行命令行登录。"));
}

}  // namespace
}  // namespace vx::config
