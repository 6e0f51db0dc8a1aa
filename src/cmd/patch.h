// `write patch`: edit a file by string replacement or apply a multi-file patch.
#pragma once

#include "cli/command.h"

namespace vx::cmd {

class Session;

// Adds the `patch` command under the `write` group.
void addWritePatchCommand(cli::Command& write, Session& session);

}  // namespace vx::cmd
