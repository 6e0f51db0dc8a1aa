// Folder entries through getdents64, straight into a buffer: no DIR stream to allocate and set up
// per folder.
#include "localfs/folder_entries.h"

#include <cerrno>
#include <string_view>

#include <dirent.h>
#include <unistd.h>

namespace vx::localfs {

Status readEntries(int fd, const std::string& path, std::vector<Entry>& entries) {
  alignas(8) char buffer[32 << 10];
  for (;;) {
    const ssize_t n = ::getdents64(fd, buffer, sizeof buffer);
    if (n == 0) return {};
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(osError("readdirent", path, errno));
    }
    for (ssize_t at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      at += entry->d_reclen;
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      entries.push_back(Entry{std::string(name), entry->d_type});
    }
  }
}

}  // namespace vx::localfs
