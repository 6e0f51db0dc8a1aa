// Parser internals shared by execute() and the built-in help command.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "cli/command.h"

namespace vx::cli {

// Where a command line leads: the command, and what is left for its own parse.
struct Target {
  Command* command;
  // The words left for the command's own parse: flags (with their values) and positional arguments.
  std::vector<std::string> rest;
  // Set when a word under a group names no subcommand: the whole message, suggestions included.
  std::optional<Error> unknownCommand;
};

// Walks the command words in `args` from `root` down. Flag words anywhere are kept for the
// command's parse; the first word that is not a subcommand ends the walk.
Target findTarget(Command& root, const std::vector<std::string>& args);

}  // namespace vx::cli
