// `purge`: finding and running the installed removal script.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/error.h"

namespace vx::selfmanage {

// Why a purge did not succeed.
struct PurgeError {
  // Before the script ran (no home, no script, no node), or the script itself failed.
  enum class Stage { Setup, Script } stage;
  // What to say; for a script that exited with a status of its own, empty: it has said what went
  // wrong itself.
  Error error;
};
using PurgeStatus = std::expected<void, PurgeError>;

// The full uninstall: runs the removal script with no aliases, below HomeDir(). Fails at Setup
// with HomeDir's error, "vx: purge script not found (checked: …)" or "vx: purge requires node on
// PATH: …"; at Script with "vx: purge failed: <cause>" when the script could not start or was
// ended by a signal, and with nothing more to say when it exited with a status other than 0.
PurgeStatus Purge();
// Runs the removal script with `args` (agent aliases, passed on unchanged); fails as Purge does.
PurgeStatus PurgeAgents(const std::vector<std::string>& args);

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
