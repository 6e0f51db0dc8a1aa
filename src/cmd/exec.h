// `exec cmd` and `exec code`: run a shell command or a code snippet on the service.
#pragma once

#include "cli/command.h"

namespace vx::cmd {

class Session;

// Adds the `exec` group with its `cmd` and `code` commands under `root`.
void addExecCommands(cli::Command& root, Session& session);

}  // namespace vx::cmd
