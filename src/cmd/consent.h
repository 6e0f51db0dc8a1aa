// The consent rule of the writing commands: a web-visible change needs the user's explicit yes.
#pragma once

#include <string>

#include "base/writer.h"

namespace vx::cmd {

// True when the first element of the cleaned path is ".vx_tmp" (the task scratch area).
bool isScratchPath(const std::string& p);

// Asks the agent to confirm with the user that `action` may change `relPath` in `spaceRoot`,
// where the web shows it; ends with status 1.
[[noreturn]] void confirmPersistHint(Streams& io, const std::string& action, const std::string& relPath,
                                     const std::string& spaceRoot);

}  // namespace vx::cmd
