// Starting the installed updater script in the background.
#include "selfmanage/updater.h"

#include <filesystem>

#include <sys/stat.h>

#include "base/home.h"
#include "base/process.h"

namespace vx::selfmanage {

void maybeSpawnUpdater() {
  auto home = HomeDir();
  if (!home) return;
  const std::string script =
      (std::filesystem::path(skillDir(*home, "vx")) / "scripts" / "vx-updater.mjs").string();
  struct stat st {};
  // stat follows links, so a script below a linked skill folder is found and a dangling link stops
  // here.
  if (::stat(script.c_str(), &st) != 0) return;
  auto node = lookPath("node");
  if (!node) return;
  // The script path comes first because node hands what follows it to the script.
  spawnDetached(*node, {script, "--quiet", "--trigger=api-header"});
}

}  // namespace vx::selfmanage
