// `hook-pre-tool-use`: vx's check before the agent host runs a shell command (hidden).
#pragma once

#include "cli/command.h"
#include "cmd/session.h"

namespace vx::cmd {

// Adds the hidden `hook-pre-tool-use [COMMAND]` command under `root`. It reads the host's
// PreToolUse event (JSON) on standard input and judges whether the shell command may run vx to
// confirm with --yes an action that vx holds back for the user's yes (the held-back commands
// registered with `session`), or is an event it cannot read that may hold a vx command. COMMAND is
// the host's command (`vx-codex`, …); for any host but Codex the answer is "ask", naming the
// command, the paths and the space. Codex ignores "ask", so there a line written for Codex's own
// rule to ask the user gets no answer and any other is turned away ("deny") with the question and
// the way to write it. Anything else passes silently; the status is always 0. It needs no space,
// task or credentials, and reads the command line with the tree under `root`.
void addHookCommand(cli::Command& root, const Session& session);

}  // namespace vx::cmd
