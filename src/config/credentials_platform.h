// What the credentials file asks of the platform: its folder made private, and its removal.
#pragma once

#include <string>

#include "base/error.h"

namespace vx::config {

// Creates `dir` and its missing parents, each folder made here for the owner alone; a folder
// that already existed keeps the permissions its owner gave it. Fails with "mkdir <path>: <cause>"
// (or "chmod <path>: <cause>" where permission bits are set apart).
Status createPrivateFolder(const std::string& dir);

// Removes the file at `path`: true when one was removed, false when there was none. Fails with
// "remove <path>: <cause>".
Result<bool> removeIfPresent(const std::string& path);

}  // namespace vx::config
