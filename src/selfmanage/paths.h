// Path and file-system helpers shared by the self-management commands.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include <sys/types.h>

#include "base/error.h"

namespace vx::selfmanage {

// The non-empty elements of `elems` joined by "/" and cleaned; empty when all are empty.
std::string joinPath(std::initializer_list<std::string_view> elems);
// Everything before the last element of `p`, cleaned ("." when `p` has no "/").
std::string dirOf(std::string_view p);
// The last element of `p` after trailing slashes are dropped ("." for empty text, "/" for the root).
std::string baseOf(std::string_view p);
// `p` made absolute against the current folder and cleaned. Fails only when the current
// folder cannot be found.
Result<std::string> absPath(const std::string& p);

// "<op> <path>: <cause>", the form of every file-system error reported here.
Error osError(std::string_view op, const std::string& path, int err);

// Creates `path` and its missing parents with `mode` (before the umask). A folder that is
// already there is fine; anything else already there fails with "mkdir <path>: Not a directory".
Status mkdirAll(const std::string& path, mode_t mode);

}  // namespace vx::selfmanage
