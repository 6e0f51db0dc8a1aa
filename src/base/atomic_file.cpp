// Atomic whole-file replacement.
#include "base/atomic_file.h"

#include <cerrno>
#include <climits>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/fs.h"

namespace vx {

namespace {

// Symbolic links followed before giving up, as the kernel does.
constexpr int kMaxLinkHops = 40;

// 0, or the errno of the write that failed.
int writeAll(int fd, std::string_view content) {
  while (!content.empty()) {
    ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    content.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

}  // namespace

Result<std::string> finalTarget(const std::string& path) {
  std::string p = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    char buf[PATH_MAX];
    ssize_t n = ::readlink(p.c_str(), buf, sizeof buf - 1);
    if (n < 0) return std::unexpected(osError("readlink", p, errno));
    std::string next(buf, static_cast<size_t>(n));
    p = next.starts_with('/') ? next : dirOf(p) + "/" + next;
  }
  return std::unexpected(osError("open", path, ELOOP));
}

Status replaceFileAtomically(const std::string& path, std::string_view content, mode_t mode) {
  auto target = finalTarget(path);
  if (!target) return std::unexpected(target.error());
  const std::string dir = dirOf(*target);
  const std::string name = std::filesystem::path(*target).filename().string();
  std::string temp = dir + "/." + name + ".tmp-XXXXXX";
  // mkostemp creates the file exclusively, readable by the owner only until the chmod below.
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return std::unexpected(osError("open", temp, errno));

  auto abandon = [&](std::string_view op, int err) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    return std::unexpected(osError(op, temp, err));
  };
  if (int err = writeAll(fd, content); err != 0) return abandon("write", err);
  if (::fchmod(fd, mode) != 0) return abandon("chmod", errno);
  if (::fsync(fd) != 0) return abandon("sync", errno);
  int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return abandon("close", errno);
  if (::rename(temp.c_str(), target->c_str()) != 0) return abandon("rename", errno);
  // Make the rename itself durable. The new file is already in place, so a failure here is not
  // worth reporting as a failed write.
  if (int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return {};
}

}  // namespace vx
