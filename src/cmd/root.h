// The command registry: builds the command tree for one run and runs it.
#pragma once

#include <string>
#include <vector>

#include "base/writer.h"

namespace vx::cli {
class Command;
}

namespace vx::cmd {

class Session;

// Builds vx's whole command tree on `root` under the command name `name`: the root's texts and
// global options, every command group, and the parser's `help` and `completion`. Runs nothing,
// so tools that document the tree use it as Execute does; `session` must outlive the tree, whose
// flags and steps refer to it.
void buildCommandTree(cli::Command& root, Session& session, std::string name);

// Runs vx on `args` (args[0] is the program path as invoked) with a command tree of its own, so
// no state carries over between calls, and ends through an exit request when the status is not 0.
void Execute(const std::vector<std::string>& args, Streams& io);

}  // namespace vx::cmd
