// `login` and `logout`: store credentials after a session check, or remove them.
#pragma once

#include "cli/command.h"

namespace vx::cmd {

// Adds `login` and `logout` under `root`; neither needs a space, a task or stored credentials.
void addLoginCommands(cli::Command& root);

}  // namespace vx::cmd
