// The script generators, one per shell, each in its own file with its script template at the top.
#pragma once

#include <string>

#include "cli/command.h"

namespace vx::cli::completion {

// The bash script for the tree under `root`; bash shows no descriptions.
std::string bashScript(const Command& root);
// The zsh script; with `descriptions`, each candidate's short help is shown beside it.
std::string zshScript(const Command& root, bool descriptions);
// The fish script; with `descriptions`, each candidate's short help is shown beside it.
std::string fishScript(const Command& root, bool descriptions);
// The PowerShell script; with `descriptions`, each candidate's short help is its tool tip.
std::string powershellScript(const Command& root, bool descriptions);

}  // namespace vx::cli::completion
