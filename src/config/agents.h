// The agent hosts vx runs under, one row each, with every name the rest of vx knows them by.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vx::config {

// One agent host. Adding one is a row in agents.cpp; the installers' files follow from it.
struct Agent {
  std::string channel;      // the invocation channel: "cc", "codex", …
  std::string displayName;  // how people name the host: "Claude Code"
  // The command vx is installed as for this host; its skill folder has the same name, since the
  // installers put bin/<command> in the folder <command>.
  std::string command;
  std::vector<std::string> channelAliases;  // what VX_AGENT and the agent channel file may say
  std::vector<std::string> purgeAliases;    // what purge takes for the skill folder, in completion order
  std::vector<std::string> hostVariables;   // set by the host: any non-blank one names it, in this order
  std::string taskIdVariable;  // set by the host for its commands: its session id; empty when none
  std::string npmPackage;                   // the package that installs the command, as hints name it
  std::string publicNpmPackage;             // the same package on the public registry; empty when none
};

// Every agent in detection order: a host variable of an earlier row wins over a later row's. The
// first row is Claude Code's plain `vx`, whose folder is also the shared skill folder.
const std::vector<Agent>& agents();

// The agent of channel `ch`; nullptr for an empty or unknown channel.
const Agent* agentForChannel(std::string_view ch);

// How a command name is matched with the agents' commands.
enum class NameCase { Exact, IgnoreAscii };

// The rule of this platform's usual file systems: Windows' and macOS's ignore ASCII letter case,
// so that `VX` starts `vx` there.
NameCase platformNameCase();

// The agent installed under the command `name`; nullptr when none is.
const Agent* agentForCommand(std::string_view name, NameCase nameCase);

// The agent that `raw` names as a channel alias (trimmed, any letter case); nullptr when none.
const Agent* agentForChannelAlias(std::string_view raw);

// The skill folder name for a purge alias ("cc", "claude-code", "hermes", "vx-openclaw", …;
// trimmed, any letter case); empty for anything else.
std::string skillDirNameForAgent(const std::string& value);

}  // namespace vx::config
