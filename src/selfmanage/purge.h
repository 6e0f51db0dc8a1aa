// `purge`: finding and running the installed removal script.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/error.h"

namespace vx::selfmanage {

// The full uninstall: runs the removal script with no aliases, below HomeDir(). Fails with
// HomeDir's error or as runPurgeScript does.
Status Purge();
// Runs the removal script with `args` (agent aliases, passed on unchanged); fails as Purge does.
Status PurgeAgents(const std::vector<std::string>& args);

// The first candidate script that exists (empty when none does) and every candidate examined.
std::pair<std::string, std::vector<std::string>> resolvePurgeScriptPath(const std::string& home,
                                                                        const std::vector<std::string>& args);

// The purge.mjs paths to try, in order, without repeats: the skill folder that `executable` is
// installed in, the folder named by the file name of `invoked` (the name vx was started under),
// the folders named by `args`, then "vx".
std::vector<std::string> purgeScriptCandidates(const std::string& home, const std::vector<std::string>& args,
                                               const std::string& executable, const std::string& invoked);

// The name of the skill folder when `executable` (links resolved) lies in
// `home`/.agents/skills/<name>/bin; empty otherwise.
std::string skillDirFromExecutable(const std::string& home, const std::string& executable);

}  // namespace vx::selfmanage
