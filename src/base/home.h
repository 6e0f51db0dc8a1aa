// The user's home directory and the skill folders the installer puts under it.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace vx {

// The home directory of every file vx keeps or starts, the one agent hosts, npm and git use too:
// USERPROFILE when set, else HOME (POSIX systems only), else the account record's home. Fails
// with "$HOME is not defined" when none is set, and names the variable when the home it gives is
// not an absolute path (USERPROFILE=C:, HOME=relative/path), which is never used as a folder.
Result<std::string> HomeDir();

// `home`/.agents/skills, cleaned: the folder holding every installed skill folder.
std::string skillsRoot(const std::string& home);

// `home`/.agents/skills/`name`, cleaned: the installed skill folder `name` ("vx", "vx-codex", …).
std::string skillDir(const std::string& home, std::string_view name);

}  // namespace vx
