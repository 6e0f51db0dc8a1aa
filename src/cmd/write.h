// `write` and `write file`: create, overwrite or append one file of the space.
#pragma once

#include <string>

#include "cli/command.h"

namespace vx::cmd {

class Session;

// Adds the `write` group with its `file` command under `root` and returns the group, so further
// write commands can join it.
cli::Command& addWriteCommands(cli::Command& root, Session& session);

// "\n", "\t" and "\r" escapes (backslash + letter) become control characters, in that order.
std::string unescapeContent(const std::string& s);

}  // namespace vx::cmd
