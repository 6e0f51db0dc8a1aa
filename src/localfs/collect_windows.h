// What the Windows walk of local folders makes of an argument before it walks it, apart so that
// its tests reach it.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace vx::localfs {

// `arg` made absolute against the current folder (of its drive) and cleaned, links not resolved,
// with "\" separators and no trailing one but a root's. Fails with the system's cause.
Result<std::string> absoluteClean(const std::string& arg);

// The last element of the absolute `path`; empty for a drive root ("C:\") or a share root
// ("\\server\share\"), which names no folder of its own.
std::string_view lastElement(std::string_view path);

}  // namespace vx::localfs
