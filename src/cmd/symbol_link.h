// `symbol_link`: link the shared skill folder into an agent's skill directory (hidden).
#pragma once

#include "cli/command.h"

namespace vx::cmd {

// Adds the hidden `symbol_link` command under `root`; it needs no space, task or credentials.
void addSymbolLinkCommand(cli::Command& root);

}  // namespace vx::cmd
