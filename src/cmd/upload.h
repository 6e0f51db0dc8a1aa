// `upload`: send local files and folders to the space in one multipart request.
#pragma once

#include "cli/command.h"

namespace vx::cmd {

class Shell;

// Adds the `upload` command under `root`.
void addUploadCommand(cli::Command& root, Shell& shell);

}  // namespace vx::cmd
