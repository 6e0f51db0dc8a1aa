// `list`: the spaces the signed-in user can reach, as an aligned table.
#pragma once

#include "cli/command.h"

namespace vx::cmd {

class Session;

// Adds the `list` command under `root`; it needs credentials but no space or task.
void addListCommand(cli::Command& root, Session& session);

}  // namespace vx::cmd
