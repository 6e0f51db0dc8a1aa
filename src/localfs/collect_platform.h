// What the platform's walk of local folders and the shared plan building give each other.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "localfs/collect.h"

namespace vx::localfs {

// Expands `paths` (command-line arguments, in order) below `destDir` into `plan`, with the
// errors Collect names. Each platform has its own.
Status collectInto(Plan& plan, const std::vector<std::string>& paths, const std::string& destDir);

// Adds the file `name`, found at `rel` ("/"-joined, empty at the top) below a folder argument
// whose space path is `spacePrefix`, read from `path`. `scratch` is a buffer the walk reuses.
void addWalkedFile(Plan& plan, const std::string& spacePrefix, std::string& scratch, const std::string& rel,
                   const std::string& name, std::string path, int64_t size);

// Where a link met in a walk leads, every link on the way resolved.
struct LinkTarget {
  std::string cause;    // why it leads nowhere; empty when it leads to something
  bool inside = false;  // within the folder argument being walked
  bool isDir = false;
  int64_t size = 0;
};

// Adds the link `name`, found as addWalkedFile's files are, with the size of the file it leads to
// when that file lies inside the walked folder. Any other link is not sent: it is counted and
// kept with its reason, which names the folder as `folderArg` (the argument as typed).
void addWalkedLink(Plan& plan, const std::string& spacePrefix, std::string& scratch, const std::string& rel,
                   const std::string& name, std::string path, const LinkTarget& target,
                   const std::string& folderArg);

}  // namespace vx::localfs
