// Modification-time conflicts.
#include "files/mtime_check.h"

#include <fmt/format.h>

#include "files/file_io.h"

namespace dev::files {

// Guards a change with the modification time the caller saw earlier: a mismatch or a missing file
// becomes a conflict, and without an expected time the disk is not consulted at all.
std::optional<api::ToolError> checkExpectedMtime(const std::filesystem::path& path, const std::string& shown,
                                                 std::optional<double> expected) {
  if (!expected) return std::nullopt;
  std::error_code ec;
  // Must precede mtimeOf(), whose 0 for a missing file would be reported as a changed time instead
  // of a removal.
  if (!std::filesystem::exists(path, ec)) {
    return api::ToolError{api::kConflict,
                          fmt::format("{} no longer exists (expected mtime {})", shown, *expected),
                          {{"hint", "the file was removed since it was read; read the space again"}}};
  }
  const double actual = mtimeOf(path);
  // A difference in either direction conflicts, so a file put back with an older time is noticed
  // too.
  if (sameMtime(*expected, actual)) return std::nullopt;
  return api::ToolError{
      api::kConflict,
      fmt::format("{} changed since it was read (expected mtime {}, now {})", shown, *expected, actual),
      {{"hint", "read the file again and redo the change on its new content"}, {"current_mtime", actual}}};
}

}  // namespace dev::files
