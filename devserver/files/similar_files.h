// Files of a space whose names resemble a path that was not found.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "api/result.h"

namespace dev::files {

// Up to `max` files of the space at `root` that resemble `missing` (a slash path
// relative to the root), best first: the same file name elsewhere, then names and
// paths that look alike.
std::vector<std::string> similarFiles(const std::filesystem::path& root, std::string_view missing,
                                      size_t max = 5);

// The NOT_FOUND failure for the missing file `shown`, with a hint and the
// `similar_files` of the space at `root` when there are any.
api::ToolError fileNotFound(const std::filesystem::path& root, const std::string& shown);

}  // namespace dev::files
