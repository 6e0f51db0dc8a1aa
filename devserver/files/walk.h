// Listing the files of a space folder.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace dev::files {

struct Listing {
  std::vector<std::string> files;  // slash-separated, relative to the space root, sorted
  bool complete = true;            // false when the limit or the deadline cut the walk short
};

// The regular files below `dir`, a folder inside `root`. Symbolic links to folders are
// not entered; a link to a file counts only when it resolves inside `root`. At most
// `limit` files are listed, and the walk stops at `deadline` when one is given.
Listing listFiles(const std::filesystem::path& root, const std::filesystem::path& dir, size_t limit,
                  std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);

}  // namespace dev::files
