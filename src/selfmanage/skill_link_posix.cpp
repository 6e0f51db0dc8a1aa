// Directory links of the skill link on POSIX systems.
#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

#include "selfmanage/skill_link_platform.h"

namespace vx::selfmanage {

// A dangling link counts as absent, since stat follows it; EACCES or ENOTDIR gives false.
bool isAbsent(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
}

EntryKind entryKind(const std::string& path, const std::string&) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return EntryKind::Nothing;
  return S_ISLNK(st.st_mode) ? EntryKind::Link : EntryKind::Other;
}

Status removeLink(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return std::unexpected(osError("remove", path, errno));
  return {};
}

Status makeDirectoryLink(const std::string& target, const std::string& linkPath) {
  // symlink never replaces an entry: an old link at linkPath must be removed first, or this fails
  // with EEXIST. A missing target is no error here.
  if (::symlink(target.c_str(), linkPath.c_str()) != 0) {
    return std::unexpected(osError("symlink", target + " " + linkPath, errno));
  }
  return {};
}

}  // namespace vx::selfmanage
