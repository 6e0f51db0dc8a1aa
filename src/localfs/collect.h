// Expansion of local files and folders into an upload plan.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"

namespace vx::localfs {

struct File {
  std::string LocalPath;  // absolute, native form; read from here when sent
  std::string RelPath;    // path inside the space, "/"-joined
  int64_t Size = 0;
};

struct Plan {
  std::vector<File> files;
  int64_t skipped = 0;
};

// Expands `paths` (command-line arguments, in order) below `destDir`. On error no partial plan
// is returned: "invalid path %s: %w", "cannot access %s: %w" or "walk %s: %w".
Result<Plan> Collect(const std::vector<std::string>& paths, const std::string& destDir);
std::string joinSpacePath(const std::string& destDir, const std::vector<std::string>& elems);
bool isSkipped(const std::string& name);

}  // namespace vx::localfs
