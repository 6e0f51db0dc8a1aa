// `upload`: send local files and folders to the space in one multipart request.
#pragma once

#include "cli/command.h"

namespace vx::cmd {

class Session;

// Adds the `upload` command under `root`.
void addUploadCommand(cli::Command& root, Session& session);

}  // namespace vx::cmd
