// Helpers shared by `write file` and `write patch`.
#pragma once

#include <string>

#include "base/writer.h"

namespace vx::cmd {

// True when the first element of the cleaned path is ".vx_tmp" (the task scratch area).
bool isScratchPath(const std::string& p);
// Asks the agent to confirm a web-visible change with the user; ends with status 1.
[[noreturn]] void confirmPersistHint(Streams& io, const std::string& action, const std::string& relPath);
// "\n", "\t" and "\r" escapes (backslash + letter) become control characters, in that order.
std::string unescapeContent(const std::string& s);

}  // namespace vx::cmd
