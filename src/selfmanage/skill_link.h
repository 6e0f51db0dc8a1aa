// Linking the shared skill folder into an agent's skill directory.
#pragma once

#include <string>

#include "base/error.h"

namespace vx::selfmanage {

// Makes `targetDir`/vx a symbolic link to the shared skill folder ~/.agents/skills/vx (home from
// HOME), creating `targetDir` when needed and replacing an old link, then registers the hooks in
// the settings file that governs `targetDir`, and records both for purge (linkRecordPath; a record
// that cannot be written is passed over). Returns the lines to print: the link line, then the
// registration line or a warning when registration failed (still a success). Fails when the
// shared folder is missing, when `targetDir`/vx exists and is not a link, or when a step of
// making the link fails; steps already done are not undone. On Windows, where the system refuses
// the user a symbolic link, the link is a junction.
Result<std::string> SymlinkSkill(const std::string& targetDir);

// The agent settings file for `targetDir`: settings.json in `targetDir` itself or its nearest
// ancestor named ".claude", else in the nearest ".claude" folder beside a folder on the way up,
// else `home`/.claude/settings.json. Empty when `targetDir` cannot be made absolute.
std::string inferClaudeSettingsPath(const std::string& targetDir, const std::string& home);

}  // namespace vx::selfmanage
