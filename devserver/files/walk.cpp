// Walking a space folder.
#include "files/walk.h"

#include <algorithm>
#include <system_error>

#include "files/paths.h"

namespace dev::files {

namespace fs = std::filesystem;

namespace {

// Walks a folder recursively and gathers its files as sorted paths relative to the root, checking
// where each link leads before it is listed. Sorting follows the walk, so a listing cut short
// holds the files met first, not the first by name.
bool linkStaysInside(const fs::path& root, const fs::path& link) {
  std::error_code ec;
  // Fails for a dangling or circular link, which is then left out.
  fs::path target = fs::canonical(link, ec);
  return !ec && isInside(root, target) && fs::is_regular_file(target, ec);
}

}  // namespace

Listing listFiles(const fs::path& root, const fs::path& dir, size_t limit,
                  std::optional<std::chrono::steady_clock::time_point> deadline) {
  Listing listing;
  std::error_code ec;
  fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    if (deadline && std::chrono::steady_clock::now() > *deadline) {
      listing.complete = false;
      break;
    }
    const fs::directory_entry& entry = *it;
    // Kept apart from `ec`, so an entry whose type cannot be read does not end the walk.
    std::error_code typeEc;
    const bool isLink = entry.is_symlink(typeEc);
    if (isLink ? !linkStaysInside(root, entry.path()) : !entry.is_regular_file(typeEc)) continue;
    // Tested after the filter: with a limit of 2, exactly two files count as complete and a third
    // one clears the flag.
    if (listing.files.size() >= limit) {
      listing.complete = false;
      break;
    }
    listing.files.push_back(relativeSlash(root, entry.path()));
  }
  std::sort(listing.files.begin(), listing.files.end());
  return listing;
}

}  // namespace dev::files
