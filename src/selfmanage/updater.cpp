// Starting the installed updater script in the background.
#include "selfmanage/updater.h"

#include "base/fs.h"
#include "base/home.h"
#include "base/process.h"

namespace vx::selfmanage {

void maybeSpawnUpdater() {
  auto home = HomeDir();
  if (!home) return;
  const std::string script = joinPath(skillDir(*home, "vx"), {"scripts", "vx-updater.mjs"});
  if (!fileMode(script)) return;
  auto node = lookPath("node");
  if (!node) return;
  spawnDetached(*node, {script, "--quiet", "--trigger=api-header"});
}

}  // namespace vx::selfmanage
