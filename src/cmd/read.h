// `read file` and `read raw`: fetch one file of the space and print it.
#pragma once

#include "cli/command.h"

namespace vx::cmd {

class Session;

// Adds the `read` group with its `file` and `raw` commands under `root`.
void addReadCommands(cli::Command& root, Session& session);

}  // namespace vx::cmd
