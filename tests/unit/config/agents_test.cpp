// The agent table's properties: every alias leads to its own agent's channel, command and skill
// folder, and no two agents share a name.
#include "config/agents.h"

#include <algorithm>
#include <cctype>
#include <set>

#include <gtest/gtest.h>

#include "config/channel.h"
#include "run_vx.h"
#include "scoped_env.h"

namespace vx::config {
namespace {

using test::ScopedEnv;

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

// Channels and commands name one agent each, and the first row is the shared folder's vx.
TEST(AgentTable, ChannelsAndCommandsAreUnique) {
  ASSERT_FALSE(agents().empty());
  EXPECT_EQ(agents().front().command, "vx");
  std::set<std::string> channels, commands;
  for (const Agent& agent : agents()) {
    EXPECT_TRUE(channels.insert(agent.channel).second) << agent.channel;
    EXPECT_TRUE(commands.insert(agent.command).second) << agent.command;
    EXPECT_EQ(agentForChannel(agent.channel), &agent) << agent.channel;
  }
}

// Every alias leads back to its own row: an alias that two rows share would find the earlier one.
TEST_F(AgentTableTest, EveryAliasLeadsToItsAgent) {
  for (const Agent& agent : agents()) {
    SCOPED_TRACE(agent.channel);
    for (const std::string& alias : agent.channelAliases) {
      // VX_AGENT as a person may type it: padded, in capitals.
      std::string typed = " " + alias + "\n";
      std::transform(typed.begin(), typed.end(), typed.begin(),
                     [](unsigned char c) { return std::toupper(c); });
      ScopedEnv typedAgent{{"VX_AGENT", typed}};
      EXPECT_EQ(DetectInvocationChannel(), agent.channel) << alias;
      EXPECT_EQ(invocationCommandName("/usr/bin/vx"), agent.command) << alias;
    }
    // Purge takes the channel and the command too, and each alias names the command's folder.
    for (const std::string& name : {agent.channel, agent.command})
      EXPECT_NE(std::ranges::find(agent.purgeAliases, name), agent.purgeAliases.end()) << name;
    for (const std::string& alias : agent.purgeAliases)
      EXPECT_EQ(skillDirNameForAgent(alias), agent.command) << alias;
  }
}

TEST_F(AgentTableTest, EveryCommandNamesItself) {
  for (const Agent& agent : agents()) {
    for (const std::string& file : {"/opt/bin/" + agent.command, agent.command + ".exe"}) {
      EXPECT_EQ(invocationCommandName(file), agent.command) << file;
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
