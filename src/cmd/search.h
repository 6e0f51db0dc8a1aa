// `search`: find contents or file names in the space.
#pragma once

#include "cli/command.h"

namespace vx::cmd {

class Shell;

// Adds the `search` command under `root`.
void addSearchCommand(cli::Command& root, Shell& shell);

}  // namespace vx::cmd
