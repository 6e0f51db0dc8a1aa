// The command registry: builds the command tree for one run and runs it.
#pragma once

#include <string>
#include <vector>

#include "base/writer.h"

namespace vx::cmd {

// Runs vx on `args` (args[0] is the program path as invoked) with a command tree of its own, so
// no state carries over between calls, and ends through an exit request when the status is not 0.
void Execute(const std::vector<std::string>& args, Streams& io);

}  // namespace vx::cmd
