// Reading an open folder's entries on POSIX systems, in each system's quickest form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <dirent.h>

#include "base/error.h"

namespace vx::localfs {

struct Entry {
  std::string name;
  unsigned char type = DT_UNKNOWN;  // from the listing; DT_UNKNOWN where the file system has none
  int err = 0;                      // examining failed
  bool isDir = false;
  bool isLink = false;
  int64_t size = 0;
};

// Appends the entries of the open folder `fd` but "." and "..", in the folder's own order,
// leaving `fd` open and usable. `path` names the folder in the error:
// "readdirent <path>: <cause>".
Status readEntries(int fd, const std::string& path, std::vector<Entry>& entries);

}  // namespace vx::localfs
