// The consent rule of the writing commands: a web-visible change needs the user's explicit yes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/writer.h"

namespace vx::cmd {

// True when the first element of the cleaned path is ".vx_tmp" (the task scratch area).
bool isScratchPath(const std::string& p);

// The files a multi-file patch names, in patch order: update, add and delete targets and the
// destinations of moves. White space around a file operation line is tolerated.
std::vector<std::string> patchedFiles(std::string_view patch);

// Asks the agent to confirm with the user that `action` may change `relPath` in `spaceRoot`,
// where the web shows it; ends with status 1.
[[noreturn]] void confirmPersistHint(Streams& io, const std::string& action, const std::string& relPath,
                                     const std::string& spaceRoot);

}  // namespace vx::cmd
