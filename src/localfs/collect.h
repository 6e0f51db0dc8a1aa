// Expansion of local files and folders into an upload plan.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"

namespace vx::localfs {

// One file to upload.
struct File {
  std::string LocalPath;  // absolute, native form; read from here when sent
  std::string RelPath;    // path inside the space, "/"-joined
  int64_t Size = 0;
};

// An entry of a walked folder that is not sent for a reason of its own, which the preview names.
struct SkippedEntry {
  std::string RelPath;  // where it would have gone in the space
  std::string Reason;   // "link to a file outside docs"
};

// What an upload sends: its files in argument order (each folder's depth first, entries in byte
// order of their names), and how many entries were left out: by the skip rule, and the links
// in `explained`, each with its reason. A link inside a walked folder is sent only when it leads
// to a file inside that folder.
struct Plan {
  std::vector<File> files;
  int64_t skipped = 0;
  std::vector<SkippedEntry> explained;
};

// Expands `paths` (command-line arguments, in order) below `destDir`. On error no partial plan
// is returned: "invalid path <path>: <cause>", "cannot access <path>: <cause>" or "walk <path>: <cause>".
Result<Plan> Collect(const std::vector<std::string>& paths, const std::string& destDir);

// `destDir` and `elems` joined by "/" as one space path: slashes and backslashes around each
// piece go, backslashes inside it become "/", and a piece left empty or "." adds nothing.
std::string joinSpacePath(const std::string& destDir, const std::vector<std::string>& elems);

// True for an entry name never collected: a name starting with "." or one of the tool and build
// folder names (node_modules, build, vendor, …).
bool isSkipped(const std::string& name);

}  // namespace vx::localfs
