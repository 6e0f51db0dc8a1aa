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

Result<std::string> SymlinkSkill(const std::string& targetDir) {
  // The platform's own lookup: the link must point where the installer of this user put the skill.
  auto home = userHomeDir();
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
  // Only purge reads the record, to undo the link and the hooks; a link that works is not
  // reported as failed for want of it.
  (void)recordLink(linkRecordPath(*home), symlinkPath, settingsPath);
  if (settingsPath.empty()) return msg;
  auto registered = registerClaudeHooks(settingsPath, sourceDir);
  if (!registered) {
    return msg + fmt::format("\nvx: warning: could not register hooks in {}: {}", settingsPath,
                             registered.error().message);
  }
  return msg + "\n" + *registered;
}

std::string inferClaudeSettingsPath(const std::string& targetDir, const std::string& home) {
  auto abs = absPath(targetDir);
  if (!abs) return "";
  // Clean and absolute, so every parent below is too.
  std::string dir = *abs;
  for (;;) {
    if (baseOf(dir) == ".claude") return utf8FromPath(pathFromUtf8(dir) / "settings.json");
    std::string parent = dirOf(dir);
    if (parent == dir) return joinPath(home, {".claude", "settings.json"});
    // Beside each folder on the way up, never below the target: a .claude inside the target
    // belongs to a project nested there, not to the target.
    if (fs::path candidate = pathFromUtf8(parent) / ".claude"; isDirectory(utf8FromPath(candidate))) {
      return utf8FromPath(candidate / "settings.json");
    }
    dir = parent;
  }
}

}  // namespace vx::selfmanage
