// Folder entries through readdir: macOS keeps its own form of getdents private. The stream reads
// a second descriptor of the folder, so the caller's stays open for examining the entries.
#include "localfs/folder_entries.h"

#include <cerrno>
#include <string_view>

#include <dirent.h>
#include <unistd.h>

namespace vx::localfs {

Status readEntries(int fd, const std::string& path, std::vector<Entry>& entries) {
  const int own = ::dup(fd);
  DIR* dir = own < 0 ? nullptr : ::fdopendir(own);
  if (!dir) {
    const int err = errno;
    if (own >= 0) ::close(own);
    return std::unexpected(osError("readdirent", path, err));
  }
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (!entry) break;
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    entries.push_back(Entry{std::string(name), entry->d_type});
  }
  const int err = errno;
  ::closedir(dir);
  if (err != 0) return std::unexpected(osError("readdirent", path, err));
  return {};
}

}  // namespace vx::localfs
