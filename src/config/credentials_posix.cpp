// The credentials folder and file removal on POSIX systems: 0700 folders.
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

#include <sys/stat.h>

#include "config/credentials_platform.h"

namespace vx::config {

namespace fs = std::filesystem;

Status createPrivateFolder(const std::string& dirText) {
  const fs::path dir(dirText);
  std::vector<fs::path> missing;
  for (fs::path p = dir; !p.empty(); p = p.parent_path()) {
    struct stat st;
    if (::stat(p.c_str(), &st) == 0) break;
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0700) != 0) {
      struct stat st;
      // Made by someone else in the meantime: theirs, not ours to change.
      if (errno == EEXIST && ::stat(it->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
      return std::unexpected(osError("mkdir", it->string(), errno));
    }
    // The umask may have taken owner bits away.
    if (::chmod(it->c_str(), 0700) != 0) return std::unexpected(osError("chmod", it->string(), errno));
  }
  return {};
}

Result<bool> removeIfPresent(const std::string& path) {
  if (std::remove(path.c_str()) == 0) return true;
  const int err = errno;
  if (err == ENOENT) return false;
  return std::unexpected(osError("remove", path, err));
}

}  // namespace vx::config
