// Starting the installed updater script in the background.
#pragma once

namespace vx::selfmanage {

// Starts `node` with scripts/vx-updater.mjs of the "vx" skill folder below HomeDir(), "--quiet"
// and "--trigger=api-header", detached. Silent on every path: no home directory, no script, no
// node or a failed start simply start nothing.
void maybeSpawnUpdater();

}  // namespace vx::selfmanage
