// Linking the shared skill folder into an agent's skill directory.
#include "selfmanage/skill_link.h"

#include <cerrno>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "base/env.h"
#include "base/fs.h"
#include "base/home.h"
#include "selfmanage/hooks.h"
#include "selfmanage/link_record.h"

namespace vx::selfmanage {

namespace fs = std::filesystem;

namespace {

// The platform's own home lookup, not HomeDir's chain: the link must point where the installer
// of this user put the skill.
Result<std::string> userHomeDir() {
  std::string home = getEnv("HOME");
  if (home.empty()) return fail("$HOME is not defined");
  return home;
}

}  // namespace

Result<std::string> SymlinkSkill(const std::string& targetDir) {
  auto home = userHomeDir();
  if (!home) return std::unexpected(wrapError("get home directory", home.error()));

  const std::string sourceDir = skillDir(*home, "vx");
  struct stat st {};
  // Only absence stops us here; any other trouble shows up when the link is used.
  if (::stat(sourceDir.c_str(), &st) != 0 && errno == ENOENT) {
    return fail(
        fmt::format("vx skill not found at {}. Please install first: pnpm add @lumo/vx-cli (or "
                    "@lumora/vx-cli for public npm)",
                    sourceDir));
  }

  if (auto made = mkdirAll(targetDir, 0755); !made) {
    return std::unexpected(wrapError("create target directory", made.error()));
  }

  const std::string symlinkPath = cleanPath(fs::path(targetDir) / "vx");
  if (::lstat(symlinkPath.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) return fail(fmt::format("{} exists and is not a symlink", symlinkPath));
    if (::unlink(symlinkPath.c_str()) != 0) {
      return std::unexpected(wrapError("remove existing symlink", osError("remove", symlinkPath, errno)));
    }
  }
  if (::symlink(sourceDir.c_str(), symlinkPath.c_str()) != 0) {
    return std::unexpected(
        wrapError("create symlink", osError("symlink", sourceDir + " " + symlinkPath, errno)));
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
    if (baseOf(dir) == ".claude") return (fs::path(dir) / "settings.json").string();
    std::string parent = dirOf(dir);
    if (parent == dir) return cleanPath(fs::path(home) / ".claude" / "settings.json");
    // Beside each folder on the way up, never below the target: a .claude inside the target
    // belongs to a project nested there, not to the target.
    if (fs::path candidate = fs::path(parent) / ".claude"; isDirectory(candidate.string())) {
      return (candidate / "settings.json").string();
    }
    dir = parent;
  }
}

}  // namespace vx::selfmanage
