// Linking the shared skill folder into an agent's skill directory.
#include "selfmanage/skill_link.h"

#include <filesystem>

#include <fmt/format.h>

#include "base/fs.h"
#include "base/home.h"
#include "selfmanage/hooks.h"
#include "selfmanage/link_record.h"
#include "selfmanage/skill_link_platform.h"

namespace vx::selfmanage {

namespace fs = std::filesystem;

namespace {

// Whether the folder `claudeDir` is the home's own .claude, also when reached by another
// spelling (a link to the home).
bool isHomeClaudeFolder(const std::string& claudeDir, const std::string& home) {
  const std::string own = joinPath(home, {".claude"});
  if (cleanPath(claudeDir) == own) return true;
  std::error_code ec;
  return fs::equivalent(pathFromUtf8(claudeDir), pathFromUtf8(own), ec);
}

// The settings file of the .claude folder `claudeDir`: the user's own in the home, the personal
// one of a project elsewhere, whose settings.json is shared with everyone who clones it.
std::string settingsIn(const std::string& claudeDir, const std::string& home) {
  const char* name = isHomeClaudeFolder(claudeDir, home) ? "settings.json" : "settings.local.json";
  return joinPath(claudeDir, {name});
}

}  // namespace

std::string sharedSettingsBeside(const std::string& settingsPath) {
  if (baseOf(settingsPath) != "settings.local.json") return "";
  return joinPath(dirOf(settingsPath), {"settings.json"});
}

Result<std::string> SymlinkSkill(const std::string& targetDir) {
  // The one home of vx, its installer and the agent hosts: the link points where the skill went.
  auto home = HomeDir();
  if (!home) return std::unexpected(wrapError("get home directory", home.error()));

  const std::string sourceDir = skillDir(*home, "vx");
  // Only absence stops us here; any other trouble shows up when the link is used.
  if (isAbsent(sourceDir)) {
    return fail(
        fmt::format("vx skill not found at {}. Please install first: pnpm add @lumo/vx-cli (or "
                    "@lumora/vx-cli for public npm)",
                    sourceDir));
  }

  if (auto made = mkdirAll(targetDir, 0755); !made) {
    return std::unexpected(wrapError("create target directory", made.error()));
  }

  const std::string symlinkPath = joinPath(targetDir, {"vx"});
  switch (entryKind(symlinkPath, sourceDir)) {
    case EntryKind::Nothing:
      break;
    case EntryKind::Link:
      if (auto removed = removeLink(symlinkPath); !removed) {
        return std::unexpected(wrapError("remove existing symlink", removed.error()));
      }
      break;
    case EntryKind::Other:
      return fail(fmt::format("{} exists and is not a symlink", symlinkPath));
  }
  if (auto made = makeDirectoryLink(sourceDir, symlinkPath); !made) {
    return std::unexpected(wrapError("create symlink", made.error()));
  }

  std::string msg = fmt::format("vx: symlinked → {}", symlinkPath);
  const std::string settingsPath = inferClaudeSettingsPath(targetDir, *home);
  const std::string sharedPath = sharedSettingsBeside(settingsPath);
  // Only purge reads the record, to undo the link and the hooks; a link that works is not
  // reported as failed for want of it.
  (void)recordLink(linkRecordPath(*home), symlinkPath, settingsPath, sharedPath);
  if (settingsPath.empty()) return msg;
  auto registered = registerClaudeHooks(settingsPath, sourceDir);
  if (!registered) {
    return msg + fmt::format("\nvx: warning: could not register hooks in {}: {}", settingsPath,
                             registered.error().message);
  }
  msg += "\n" + *registered;
  if (sharedPath.empty()) return msg;
  msg += " (personal: keep it and the link out of version control)";
  // What an earlier vx put in the checked-in file would fail on every teammate's machine.
  auto moved = unregisterClaudeHooks(sharedPath, sourceDir);
  if (!moved) {
    return msg + fmt::format("\nvx: warning: could not remove vx's hooks from {}: {}", sharedPath,
                             moved.error().message);
  }
  if (*moved) msg += fmt::format("\nvx: removed vx's hooks from {}", sharedPath);
  return msg;
}

std::string inferClaudeSettingsPath(const std::string& targetDir, const std::string& home) {
  auto abs = absPath(targetDir);
  if (!abs) return "";
  // Clean and absolute, so every parent below is too.
  std::string dir = *abs;
  for (;;) {
    if (baseOf(dir) == ".claude") return settingsIn(dir, home);
    std::string parent = dirOf(dir);
    if (parent == dir) return joinPath(home, {".claude", "settings.json"});
    // Beside each folder on the way up, never below the target: a .claude inside the target
    // belongs to a project nested there, not to the target.
    if (std::string candidate = joinPath(parent, {".claude"}); isDirectory(candidate)) {
      return settingsIn(candidate, home);
    }
    dir = parent;
  }
}

}  // namespace vx::selfmanage
