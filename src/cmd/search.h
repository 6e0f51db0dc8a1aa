// `search`: find contents or file names in the space.
#pragma once

#include "cli/command.h"

namespace vx::cmd {

class Session;

// Adds the `search` command under `root`.
void addSearchCommand(cli::Command& root, Session& session);

}  // namespace vx::cmd
