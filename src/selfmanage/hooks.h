// Registering vx's hooks in an agent's JSON settings file.
#pragma once

#include <string>

#include "base/error.h"

namespace vx::selfmanage {

// Writes vx's hook entries into the settings file `settingsPath` and returns
// "vx: registered hooks → <settingsPath>". The entries come from the template
// `sharedSkillDir`/hooks/hooks.json, or built-in ones when the template gives none; their
// commands name the hook script `sharedSkillDir`/hooks/run-hook.cmd quoted for the host's shell
// (quotedHookScript). vx's old hooks (those whose command runs that script, quoted or not) are
// replaced, so repeated runs leave one copy; every other hook stays, also one in the same entry
// as vx's, and an entry or event goes only when nothing is left in it. Every other setting and
// every other tool's entry, including keys vx does not know, is kept, and every number keeps the
// exact text it was written in. A missing file (or JSON null) starts an empty document.
//
// Fails, writing nothing, when the script's path cannot be written safely in a command, when the
// file exists but cannot be read, is not a JSON object ("parse <path>: <cause>"), is nested
// deeper than 100 levels ("parse <path>: nested deeper than 100 levels"), gives "hooks" more than
// once, or holds a `hooks` value vx cannot merge into without dropping content: a `hooks` that is
// not an object, or a non-list value under an event vx adds to.
// The file is replaced atomically and keeps its permission bits (0644 before the umask when new).
Result<std::string> registerClaudeHooks(const std::string& settingsPath, const std::string& sharedSkillDir);

// Takes vx's hooks (as registerClaudeHooks recognises them) out of the settings file
// `settingsPath`, which is rewritten as registerClaudeHooks writes it; a "hooks" left empty goes.
// True when there were any; a missing file, or one holding none, is left untouched. Fails as
// registerClaudeHooks does for a file it cannot read.
Result<bool> unregisterClaudeHooks(const std::string& settingsPath, const std::string& sharedSkillDir);

}  // namespace vx::selfmanage
