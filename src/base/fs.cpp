// Local file-system helpers.
#include "base/fs.h"

#include <cerrno>
#include <climits>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {

namespace fs = std::filesystem;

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

fs::path pathFromUtf8(std::string_view text) {
  return fs::path(std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::string utf8FromPath(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string cleanPath(const fs::path& path) {
  // Parsed afresh from its text: a path put together with "/" may keep a leading "//" as one
  // element, which lexically_normal would then leave as it is.
  std::string clean = fs::path(path.native()).lexically_normal().string();
  while (clean.size() > 1 && clean.back() == '/') clean.pop_back();
  return clean.empty() ? "." : clean;
}

std::string dirOf(const std::string& path) {
  std::string dir = fs::path(path).parent_path().string();
  return dir.empty() ? "." : dir;
}

std::string baseOf(std::string_view path) {
  if (path.empty()) return ".";
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  if (path == "/") return "/";
  return fs::path(path).filename().string();
}

Result<std::string> absPath(const std::string& path) {
  if (fs::path(path).is_absolute()) return cleanPath(path);
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  if (ec) return std::unexpected(osError("getwd", ".", ec.value()));
  return cleanPath(cwd / path);
}

bool isDirectory(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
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
