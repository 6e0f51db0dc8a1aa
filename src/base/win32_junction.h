// Directory junctions: the folder links that every Windows user may make, where a symbolic link
// needs developer mode or elevated rights. A junction is a folder carrying a mount-point reparse
// point whose target is an absolute local path. Included only by Windows code, as base/win32.h is.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace vx::win32 {

// The reparse data that makes a folder a junction to `target` (absolute, UTF-8), as
// FSCTL_SET_REPARSE_POINT takes it: the mount-point tag, then the target twice in UTF-16, once in
// the system's form ("\??\C:\...", "\??\UNC\server\share\...") and once as written. Nullopt when
// `target` is too long for reparse data (16 KiB).
std::optional<std::string> junctionReparseData(std::string_view target);

// The target of mount-point reparse data (UTF-8, without the system's "\??\" prefix): the inverse
// of junctionReparseData. Nullopt for data of another kind (a symbolic link's, a cloud file's)
// or data that does not hold together.
std::optional<std::string> junctionTargetOf(std::string_view data);

// Makes `link`, which must not exist, a new folder that is a junction to `target` (made absolute
// against the current folder). A folder made but then refused as a junction is removed again.
// Fails with "junction <target> <link>: <cause>".
Status makeJunction(const std::string& target, const std::string& link);

// The target of the junction at `path` itself (not followed); nullopt when `path` is not a
// junction or its reparse data cannot be read.
std::optional<std::string> junctionTarget(const std::string& path);

}  // namespace vx::win32
