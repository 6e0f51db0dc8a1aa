// The invocation channel: which agent integration runs vx, its command name and sign-in hint.
#pragma once

#include <string>

namespace vx::config {

// The agent host that runs vx: "cc", "codex", "hermes" or "openclaw", from VX_AGENT (an alias),
// else the hosts' own variables, else the agent channel file beside the credentials file.
// Empty when nothing names one; a missing or unreadable file names none.
std::string DetectInvocationChannel();

// The two-space indented line that tells the user of channel `ch` how to sign in.
std::string AuthNotConfiguredHint(const std::string& ch);

// The name vx shows in help, usage and version output; `argv0` is the path it was invoked as.
// Without VX_AGENT, a known command name as the file name of `argv0` wins; else the channel's.
std::string invocationCommandName(const std::string& argv0);

// The session id that the host of `commandName` (the name vx runs under), or else of the
// detected channel, gives its commands, for a task id that neither --task-id nor VX_TASK_ID
// gives; empty when that host gives none.
std::string hostTaskId(const std::string& commandName);

}  // namespace vx::config
