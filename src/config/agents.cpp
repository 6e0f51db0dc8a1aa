// The agent table.
#include "config/agents.h"

#include <algorithm>

#include "base/variables.h"
#include "text/strings.h"

namespace vx::config {

namespace {

// Holds the fixed table of agent hosts and answers lookups into it. Each lookup hands a predicate
// to findAgent, which scans agents() in row order and returns a pointer into the table or nullptr.
// Channel and command lookups compare exactly, while the two alias lookups trim and lower-case
// their input first. The table is a constant static, so callers may keep the pointers but don't
// own them.
bool contains(const std::vector<std::string>& words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// The first matching row wins, so a word listed in two rows would resolve to the earlier one.
const Agent* findAgent(auto matches) {
  const auto& all = agents();
  auto it = std::find_if(all.begin(), all.end(), matches);
  return it == all.end() ? nullptr : &*it;
}

}  // namespace

const std::vector<Agent>& agents() {
  static const std::vector<Agent> kAgents = {
      {
          .channel = "cc",
          .displayName = "Claude Code",
          .command = "vx",
          .channelAliases = {"cc", "claude", "claudecode", "claude-code"},
          .purgeAliases = {"cc", "vx", "claude", "claudecode", "claude-code"},
          .hostVariables = {env::kClaudePluginRoot, env::kPluginRoot},
          .taskIdVariable = "",
          .npmPackage = "@lumo/vx-cli",
          .publicNpmPackage = "@lumora/vx-cli",
      },
      {
          // Codex's own variables are set for its commands only, never for the user's shell: they
          // name no channel.
          .channel = "codex",
          .displayName = "Codex",
          .command = "vx-codex",
          .channelAliases = {"codex"},
          .purgeAliases = {"codex", "vx-codex"},
          .hostVariables = {},
          .taskIdVariable = env::kCodexThreadId,
          .npmPackage = "@lumo/vx-cli-codex",
          .publicNpmPackage = "",
      },
      {
          .channel = "hermes",
          .displayName = "Hermes",
          .command = "vx-hermes",
          .channelAliases = {"hermes"},
          .purgeAliases = {"hermes", "vx-hermes"},
          .hostVariables = {env::kHermesHome},
          .taskIdVariable = "",
          .npmPackage = "@lumo/vx-cli-hermes",
          .publicNpmPackage = "",
      },
      {
          .channel = "openclaw",
          .displayName = "OpenClaw",
          .command = "vx-openclaw",
          .channelAliases = {"openclaw", "ob"},
          .purgeAliases = {"openclaw", "vx-openclaw"},
          .hostVariables = {env::kOpenClawHome, env::kOpenClawStateDir, env::kOpenClawConfigPath},
          .taskIdVariable = "",
          .npmPackage = "@lumo/vx-cli-openclaw",
          .publicNpmPackage = "",
      },
  };
  return kAgents;
}

const Agent* agentForChannel(std::string_view ch) {
  return findAgent([&](const Agent& agent) { return agent.channel == ch; });
}

NameCase platformNameCase() {
#if defined(_WIN32) || defined(__APPLE__)
  return NameCase::IgnoreAscii;
#else
  return NameCase::Exact;
#endif
}

const Agent* agentForCommand(std::string_view name, NameCase nameCase) {
  const std::string wanted = nameCase == NameCase::IgnoreAscii ? text::toLower(name) : std::string(name);
  return findAgent([&](const Agent& agent) { return agent.command == wanted; });
}

const Agent* agentForChannelAlias(std::string_view raw) {
  // " Claude-Code " becomes "claude-code" and finds the "cc" row.
  const std::string word = text::toLower(text::trim(raw));
  return findAgent([&](const Agent& agent) { return contains(agent.channelAliases, word); });
}

std::string skillDirNameForAgent(const std::string& value) {
  const std::string word = text::toLower(text::trim(value));
  // Searches purgeAliases, which differ from the channel aliases: "vx" is accepted here only, and
  // "ob" only as a channel. "CC" gives "vx", the row's command, not its channel.
  const Agent* agent = findAgent([&](const Agent& a) { return contains(a.purgeAliases, word); });
  return agent ? agent->command : "";
}

}  // namespace vx::config
