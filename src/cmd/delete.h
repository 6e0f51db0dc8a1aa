// `delete`: remove files and folders of the space after a service-side preview.
#pragma once

#include "cli/command.h"

namespace vx::cmd {

class Session;

// Adds the `delete` command under `root`.
void addDeleteCommand(cli::Command& root, Session& session);

}  // namespace vx::cmd
