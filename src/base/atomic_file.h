// Replacing a whole file so that readers never see half of it and a failure keeps the old one.
#pragma once

#include <string>
#include <string_view>

#include <sys/types.h>

#include "base/error.h"

namespace vx {

// The file that `path` finally names: itself, or the end of its chain of symbolic links.
// Replacing that file instead of the link keeps a file the user keeps elsewhere on purpose.
// Fails with "readlink <link>: <cause>", or "open `path`: <ELOOP text>" after 40 links.
Result<std::string> finalTarget(const std::string& path);

// Writes `content` to a new file beside the final target of `path`, with permission bits
// `mode`, syncs it and renames it over the target. On failure the temporary file is removed and
// the old file is untouched. Errors name the step and the file ("write PATH: cause").
Status replaceFileAtomically(const std::string& path, std::string_view content, mode_t mode);

}  // namespace vx
