// Linking the shared skill folder into an agent's skill directory.
#pragma once

#include <string>

#include "base/error.h"

namespace vx::selfmanage {

// Makes `targetDir`/vx a symbolic link to the shared skill folder ~/.agents/skills/vx (home from
// HOME), creating `targetDir` when needed and replacing an old link, then registers the hooks in
// the settings file that governs `targetDir`, and records both for purge (linkRecordPath; a record
// that cannot be written is passed over). For a project's settings.local.json the registration
// line says that it and the link are personal, and vx's hooks are taken out of the project's
// shared settings.json. Returns the lines to print: the link line, then the registration line
// (and a line when hooks were taken out of settings.json) or a warning when a settings file could
// not be written (still a success). Fails when the shared folder is missing, when `targetDir`/vx
// exists and is not a link, or when a step of making the link fails; steps already done are not
// undone. On Windows, where the system refuses the user a symbolic link, the link is a junction.
Result<std::string> SymlinkSkill(const std::string& targetDir);

// The agent settings file for `targetDir`, in the .claude folder that is `targetDir` itself or
// its nearest ancestor named ".claude", else the nearest ".claude" folder beside a folder on the
// way up, else `home`/.claude: settings.json in the home's own .claude, settings.local.json (the
// personal file) in any other. Empty when `targetDir` cannot be made absolute.
std::string inferClaudeSettingsPath(const std::string& targetDir, const std::string& home);

// The shared settings.json beside the personal file `settingsPath` (a settings.local.json);
// empty for any other file.
std::string sharedSettingsBeside(const std::string& settingsPath);

}  // namespace vx::selfmanage
