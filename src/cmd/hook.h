// `hook-pre-tool-use`: vx's check before the agent host runs a shell command (hidden).
#pragma once

#include "cli/command.h"
#include "cmd/session.h"

namespace vx::cmd {

// Adds the hidden `hook-pre-tool-use` command under `root`. It reads the host's PreToolUse event
// (JSON) on standard input and, when the shell command may run vx to confirm with --yes an action
// that vx holds back for the user's yes (the held-back commands registered with `session`), prints
// the host's "ask" decision naming the command, the paths and the space; so does an event it
// cannot read that may hold a vx command. Anything else passes silently; the status is always 0.
// It needs no space, task or credentials, and reads the command line with the tree under `root`.
void addHookCommand(cli::Command& root, const Session& session);

}  // namespace vx::cmd
