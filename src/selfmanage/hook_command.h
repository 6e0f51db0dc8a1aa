// The hook script's path as the agent host's shell reads it: written into a hook command, and
// recognised in one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace vx::selfmanage {

// How a hook command names the hook script. The host runs the command through sh on POSIX
// systems and through Git Bash on Windows, where a backslash outside quotes is an escape.
enum class HookShell {
  Posix,    // in single quotes
  Windows,  // forward slashes, in double quotes; "\" and "/" name the same folder
};

// The platform vx runs on.
#ifdef _WIN32
inline constexpr HookShell kHostHookShell = HookShell::Windows;
#else
inline constexpr HookShell kHostHookShell = HookShell::Posix;
#endif

// `path` as one shell word that sh and bash read back as exactly `path` ("'/home/it'\''s/x'",
// "\"C:/Users/First Last/x\""). Fails with "the hook script's path <path, quoted> cannot be
// written safely in a hook command (it holds <what>)" for a line break, and in the Windows form
// for "$", "`" and '"'.
Result<std::string> quotedHookScript(std::string_view path, HookShell shell);

// The first word of `command` as sh reads it, quotes removed: nullopt when that word is not
// known before it runs (an expansion, an unclosed quote) or there is none.
std::optional<std::string> programWord(std::string_view command);

// Whether `command` runs the hook script at `path`: its program word names `path` (in the
// Windows form "\" and "/" alike, letter case aside), or, as vx wrote commands before it quoted
// them, `path` as it is stands first and is followed by a blank or nothing. A command that only
// names the path in a later word does not run it.
bool runsHookScript(std::string_view command, std::string_view path, HookShell shell);

}  // namespace vx::selfmanage
