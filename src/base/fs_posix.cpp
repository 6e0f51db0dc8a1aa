// Paths as bytes, folder creation and whole-file reads on POSIX systems.
#include "base/fs.h"

#include <cerrno>
#include <climits>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {

namespace {

// Only a regular file is read whole: a FIFO, socket or device may block or never end.
Status requireRegularFile(int fd, const std::string& path) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::unexpected(osError("stat", path, errno));
  if (S_ISREG(st.st_mode)) return {};
  // A folder is reported as reading it would be.
  if (S_ISDIR(st.st_mode)) return std::unexpected(osError("read", path, EISDIR));
  return fail("read " + path + ": not a regular file");
}

}  // namespace

// A name here is bytes: whatever they are, they pass both ways unchanged.
std::filesystem::path pathFromUtf8(std::string_view text) { return std::filesystem::path(std::string(text)); }

std::string utf8FromPath(const std::filesystem::path& path) { return path.native(); }

std::optional<mode_t> fileMode(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return st.st_mode;
}

Status mkdirAll(const std::string& path, mode_t mode) {
  // Refused before anything is made: the kernel would refuse it part way down.
  if (path.size() >= PATH_MAX) return std::unexpected(osError("mkdir", path, ENAMETOOLONG));
  // The folders to make, deepest first, each the text of `path` up to the "/" before one of its
  // elements, so an error names the folder in the way as `path` spells it. A loop, not
  // recursion: a path may have thousands of elements.
  std::vector<std::string> missing;
  for (std::string p = path;;) {
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) break;
      return std::unexpected(osError("mkdir", p, ENOTDIR));
    }
    missing.push_back(p);
    size_t end = p.size();
    while (end > 0 && p[end - 1] == '/') --end;
    size_t start = end;
    while (start > 0 && p[start - 1] != '/') --start;
    if (start <= 1) break;  // no parent, or the root
    p.resize(start - 1);
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), mode) != 0) {
      int err = errno;
      struct stat st {};
      // Made by someone else in the meantime, or a trailing "/." that mkdir refuses.
      if (::lstat(it->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
      return std::unexpected(osError("mkdir", *it, err));
    }
  }
  return {};
}

Result<std::optional<std::string>> readFileIfExists(const std::string& path) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    return std::unexpected(osError("open", path, errno));
  }
  if (Status regular = requireRegularFile(fd, path); !regular) {
    ::close(fd);
    return std::unexpected(regular.error());
  }
  std::string content;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      return std::unexpected(osError("read", path, err));
    }
    if (n == 0) break;
    content.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return content;
}

}  // namespace vx
