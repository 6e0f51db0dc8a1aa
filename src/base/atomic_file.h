// Replacing a whole file so that readers never see half of it and a failure keeps the old one.
#pragma once

#include <string>
#include <string_view>

#include <sys/types.h>

#include "base/error.h"

namespace vx {

// Writes `content` to a new file beside the final target of `path`, with permission bits
// `mode`, syncs it and renames it over the target. On failure the temporary file is removed and
// the old file is untouched. Errors name the step and the file ("write PATH: cause"). Stale
// temporary files of earlier writers are removed first (see removeStaleTemporaries); failing
// to remove them does not fail the write. On Windows, owner-only bits such as 0600 give an
// access list for the current user alone, inheriting nothing; other bits leave the folder's
// permissions; and a link to nothing is replaced itself.
Status replaceFileAtomically(const std::string& path, std::string_view content, mode_t mode);

// Removes what replaceFileAtomically(`path`, …) leaves behind when its process dies before the
// rename: regular files beside the final target of `path` named as its temporary files are
// (".<name>.tmp-" and six letters or digits) that no live writer holds. Each writer keeps its
// temporary file locked until the rename and the kernel drops the lock when the writer dies, so
// a file still in use is never taken. On Windows each writer holds its file open without
// sharing deletion until the rename, so removing one still in use fails and it is left alone.
// Returns how many were removed; none when the folder is missing. Fails with
// "open|read <folder>: <cause>" or "remove <file>: <cause>".
Result<int> removeStaleTemporaries(const std::string& path);

}  // namespace vx
