// The agent table: every alias leads to its agent's channel, command and skill folder.
#include "config/agents.h"

#include <algorithm>
#include <cctype>

#include <gtest/gtest.h>

#include "config/channel.h"
#include "run_vx.h"
#include "scoped_env.h"

namespace vx::config {
namespace {

using test::ScopedEnv;

// The agents as their users name them. A new agent is one row here too.
struct AgentRow {
  const char* channel;
  const char* command;  // also its skill folder
  std::vector<std::string> channelAliases;
  std::vector<std::string> purgeAliases;
};
const AgentRow kAgentRows[] = {
    {"cc",
     "vx",
     {"cc", "claude", "claudecode", "claude-code"},
     {"cc", "vx", "claude", "claudecode", "claude-code"}},
    {"codex", "vx-codex", {"codex"}, {"codex", "vx-codex"}},
    {"hermes", "vx-hermes", {"hermes"}, {"hermes", "vx-hermes"}},
    {"openclaw", "vx-openclaw", {"openclaw", "ob"}, {"openclaw", "vx-openclaw"}},
};

// No host variable and an empty home, so only what a case sets names the agent.
class AgentTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env.set("USERPROFILE", home.path().string());
    env.set("VX_AGENT", std::nullopt);
    for (const Agent& agent : agents()) {
      for (const std::string& variable : agent.hostVariables) env.set(variable, std::nullopt);
    }
  }
  test::TempDir home;
  ScopedEnv env;
};

TEST_F(AgentTableTest, EveryAliasLeadsToItsAgent) {
  ASSERT_EQ(agents().size(), std::size(kAgentRows));
  for (const AgentRow& row : kAgentRows) {
    SCOPED_TRACE(row.channel);
    for (const std::string& alias : row.channelAliases) {
      // VX_AGENT as a person may type it: padded, in capitals.
      std::string typed = " " + alias + "\n";
      std::transform(typed.begin(), typed.end(), typed.begin(),
                     [](unsigned char c) { return std::toupper(c); });
      ScopedEnv agent{{"VX_AGENT", typed}};
      EXPECT_EQ(DetectInvocationChannel(), row.channel) << alias;
      EXPECT_EQ(invocationCommandName("/usr/bin/vx"), row.command) << alias;
    }
    for (const std::string& alias : row.purgeAliases)
      EXPECT_EQ(skillDirNameForAgent(alias), row.command) << alias;
  }
}

TEST_F(AgentTableTest, EveryCommandNamesItself) {
  for (const AgentRow& row : kAgentRows) {
    for (const std::string& file :
         {std::string("/opt/bin/") + row.command, std::string(row.command) + ".exe"}) {
      EXPECT_EQ(invocationCommandName(file), row.command) << file;
    }
  }
}

TEST(SkillDirNameForAgent, TakesOnlyPurgeAliases) {
  struct Case {
    const char* alias;
    const char* want;
  };
  const Case cases[] = {
      {" ClaudeCode\n", "vx"},
      {"CLAUDE-CODE", "vx"},
      {"VX-HERMES", "vx-hermes"},
      {"\tvx-openclaw ", "vx-openclaw"},
      {"ob", ""},  // a channel alias only
      {"claude code", ""},
      {"vx.exe", ""},
      {"vx-hermes.exe", ""},
      {"foo", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alias);
    EXPECT_EQ(skillDirNameForAgent(c.alias), c.want);
  }
}

}  // namespace
}  // namespace vx::config
