// Path confinement: every path a request names is resolved inside its space folder or refused.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "api/result.h"

namespace dev::files {

// Cleans a slash-separated path lexically: runs of "/" become one, "." elements go,
// ".." removes the element before it (a leading ".." stays), and an empty result is ".".
std::string cleanSlashPath(std::string_view path);

// Whether `path` is `root` or lies below it, compared element by element. Both must
// be absolute and already resolved.
bool isInside(const std::filesystem::path& root, const std::filesystem::path& path);

enum class Follow {
  all,         // resolve symbolic links everywhere, the last element included
  parentOnly,  // resolve links in the parent folders only, so the entry itself may be a link
};

// Resolves `relPath`, a path relative to the space, inside `root` (an absolute,
// canonical folder). Fails with INVALID_PATH for an empty path, an absolute path,
// a path whose ".." elements climb above the space, or one that leaves the space
// through a symbolic link. The answer need not exist yet.
std::expected<std::filesystem::path, api::ToolError> resolveInside(const std::filesystem::path& root,
                                                                   std::string_view relPath,
                                                                   Follow follow = Follow::all);

// `path` (below `root`) as a slash-separated path relative to `root`; "." for the root.
std::string relativeSlash(const std::filesystem::path& root, const std::filesystem::path& path);

}  // namespace dev::files
