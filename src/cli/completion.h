// Shell-completion scripts generated from a command tree.
#pragma once

#include <string>

#include "cli/command.h"

namespace vx::cli {

enum class CompletionShell { Bash, Zsh, Fish, PowerShell };

// A completion script for `shell` that completes the command words, flags (long and short,
// inherited persistent ones included) and file arguments of the tree under `root`. The tree is
// written into the script as a table, so completing never runs the program. Hidden commands are
// left out. The functions are named after the root's name with every character other than a
// letter, digit or underscore replaced by "_" ("vx-hermes" gives `_vx_hermes`). With
// `descriptions`, zsh, fish and PowerShell show each candidate's short help beside it.
std::string completionScript(const Command& root, CompletionShell shell, bool descriptions);

}  // namespace vx::cli
