// Registering vx's hooks in an agent's JSON settings file.
#pragma once

#include <string>

#include "base/error.h"

namespace vx::selfmanage {

// Writes vx's hook entries into the settings file `settingsPath` and returns
// "vx: registered hooks → <settingsPath>". The entries come from the template
// `sharedSkillDir`/hooks/hooks.json, or built-in ones when the template gives none; vx's old
// entries (any entry running a command that contains "run-hook.cmd") are replaced, so repeated
// runs leave one copy. Every other setting and every other tool's entry, including keys vx does
// not know, is kept, and every number keeps the exact text it was written in. A missing file (or
// JSON null) starts an empty document.
//
// Fails, writing nothing, when the file exists but cannot be read, is not a JSON object
// ("parse <path>: <cause>"), is nested deeper than 100 levels ("parse <path>: nested deeper
// than 100 levels"), or holds a `hooks` value vx cannot merge into without dropping content: a
// `hooks` that is not an object, or a non-list value under an event vx adds to.
// The file is replaced atomically and keeps its permission bits (0644 before the umask when new).
Result<std::string> registerClaudeHooks(const std::string& settingsPath, const std::string& sharedSkillDir);

}  // namespace vx::selfmanage
