// `purge`: run the installed removal script.
#pragma once

#include "cli/command.h"

namespace vx::cmd {

// Adds `purge` under `root`; it needs no space, task or credentials.
void addPurgeCommand(cli::Command& root);

}  // namespace vx::cmd
