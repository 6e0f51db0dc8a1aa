// Starting the installed updater script in the background when the service asks for it.
#pragma once

#include <string>

namespace vx::client {

// Starts `node` with scripts/vx-updater.mjs of the "vx" skill folder below HomeDir(), "--quiet"
// and "--trigger=api-header", detached, when `refresh` is exactly "1". Silent on every path: no
// home directory, no script, no node or a failed start simply start nothing.
void maybeSpawnUpdater(const std::string& refresh);

}  // namespace vx::client
