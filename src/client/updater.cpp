// Starting the installed updater script in the background.
#include "client/updater.h"

#include <filesystem>

#include <sys/stat.h>

#include "base/home.h"
#include "base/process.h"

namespace vx::client {

void maybeSpawnUpdater(const std::string& refresh) {
  // An exact comparison: "true" or "01" starts nothing.
  if (refresh != "1") return;
  auto home = HomeDir();
  if (!home) return;
  const std::string script =
      (std::filesystem::path(skillDir(*home, "vx")) / "scripts" / "vx-updater.mjs").string();
  struct stat st {};
  // Checked before `node` is looked up: a detached node given a missing script would start and
  // then fail with nobody waiting for its result.
  if (::stat(script.c_str(), &st) != 0) return;
  auto node = lookPath("node");
  if (!node) return;
  spawnDetached(*node, {script, "--quiet", "--trigger=api-header"});
}

}  // namespace vx::client
