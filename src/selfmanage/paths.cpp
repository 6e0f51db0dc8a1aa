// Path and file-system helpers shared by the self-management commands.
#include "selfmanage/paths.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "text/slash_path.h"

namespace vx::selfmanage {

std::string joinPath(std::initializer_list<std::string_view> elems) {
  std::string joined;
  for (std::string_view e : elems) {
    // Skipping empty elements keeps them from adding a slash: {"", "a"} gives "a", not "/a".
    if (e.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += e;
  }
  return joined.empty() ? joined : text::cleanSlashPath(joined);
}

std::string dirOf(std::string_view p) {
  size_t slash = p.rfind('/');
  // The slash stays in the cut, so "/a" gives "/" rather than ".". The root is its own parent,
  // which ends the upward walk in inferClaudeSettingsPath.
  return text::cleanSlashPath(slash == std::string_view::npos ? std::string_view() : p.substr(0, slash + 1));
}

std::string baseOf(std::string_view p) {
  // Tested before slashes are stripped, since afterwards "" and "///" would look alike.
  if (p.empty()) return ".";
  while (!p.empty() && p.back() == '/') p.remove_suffix(1);
  if (p.empty()) return "/";
  size_t slash = p.rfind('/');
  return std::string(slash == std::string_view::npos ? p : p.substr(slash + 1));
}

Result<std::string> absPath(const std::string& p) {
  if (!p.empty() && p[0] == '/') return text::cleanSlashPath(p);
  char buf[PATH_MAX];
  if (::getcwd(buf, sizeof buf) == nullptr) return std::unexpected(osError("getwd", ".", errno));
  // An empty `p` gives the current folder, because joinPath skips it.
  return joinPath({buf, p});
}

Error osError(std::string_view op, const std::string& path, int err) {
  return Error{fmt::format("{} {}: {}", op, path, std::strerror(err))};
}

Status mkdirAll(const std::string& path, mode_t mode) {
  struct stat st {};
  // stat follows links, so a link to a folder counts as a folder. When stat fails, mkdir below
  // decides and supplies the error.
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return std::unexpected(osError("mkdir", path, ENOTDIR));
  }
  size_t end = path.size();
  while (end > 0 && path[end - 1] == '/') --end;
  // `start` is where the last name begins: for "/a/b/" `end` is 4 and `start` 3, so the parent is
  // "/a".
  size_t start = end;
  while (start > 0 && path[start - 1] != '/') --start;
  // At 0 or 1 the name is relative or directly below the root, with no parent to create.
  if (start > 1) {
    if (auto made = mkdirAll(path.substr(0, start - 1), mode); !made) return made;
  }
  if (::mkdir(path.c_str(), mode) != 0) {
    // Saved at once because lstat may overwrite errno.
    int err = errno;
    // Made by someone else in the meantime, or a trailing "/." that mkdir refuses.
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
    return std::unexpected(osError("mkdir", path, err));
  }
  return {};
}

}  // namespace vx::selfmanage
