// Atomic whole-file replacement and the clean-up of writers that died half way, on POSIX systems.
#include "base/atomic_file.h"

#include <cerrno>
#include <climits>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/atomic_file_names.h"
#include "base/fs.h"

namespace vx {

namespace {

// Symbolic links followed before giving up, as the kernel does.
constexpr int kMaxLinkHops = 40;
// mkostemp's template for the random part of a temporary file's name, replaced by letters and
// digits.
constexpr std::string_view kRandomPart = "XXXXXX";
static_assert(kRandomPart.size() == kTemporaryRandomLength);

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

struct TemporaryFile {
  std::string path;
  int fd;
};

// Creates a temporary file for `name` in `dir` and locks it, which marks it as in use until its
// descriptor is closed.
Result<TemporaryFile> createLockedTemporary(const std::string& dir, std::string_view name) {
  for (;;) {
    std::string temp = dir + "/" + temporaryPrefix(name) + std::string(kRandomPart);
    // mkostemp creates the file exclusively, readable by the owner only until the chmod.
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return std::unexpected(osError("open", temp, errno));
    // A cleaner may take the file between its creation and the lock. It unlinks it while holding
    // the lock, so once ours is granted, a file that lost its name was taken: start again. Where
    // locks are not supported the write goes ahead unmarked.
    struct stat st {};
    if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &st) != 0 || st.st_nlink > 0) return TemporaryFile{temp, fd};
    ::close(fd);
  }
}

// Removes the leftover `file` unless a writer still holds its lock. True when it was removed.
Result<bool> removeIfAbandoned(const std::string& file) {
  // Not through a link, and never waiting on something that is not a file.
  int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;  // a link, or not ours to open: left alone
  struct stat held {
  }, named{};
  const bool abandoned =
      ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      // The name may have passed to a new file since it was opened.
      ::lstat(file.c_str(), &named) == 0 && named.st_ino == held.st_ino && named.st_dev == held.st_dev;
  Result<bool> removed = false;
  if (abandoned) {
    if (::unlink(file.c_str()) == 0) {
      removed = true;
    } else if (errno != ENOENT) {
      removed = std::unexpected(osError("remove", file, errno));
    }
  }
  // Closed, and so unlocked, only after the unlink: a writer whose lock was waiting on ours then
  // sees its file gone.
  ::close(fd);
  return removed;
}

// The file that `path` finally names: itself, or the end of its chain of symbolic links.
// Replacing that file instead of the link keeps a file the user keeps elsewhere on purpose.
// Fails with "readlink <link>: <cause>", or "open `path`: <ELOOP text>" after 40 links.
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

// Puts the file's data on the disk. macOS's fsync stops at the drive's own cache; F_FULLFSYNC goes
// through it where the file system allows, and fsync serves where it does not.
int syncToDisk(int fd) {
#ifdef F_FULLFSYNC
  if (::fcntl(fd, F_FULLFSYNC) == 0) return 0;
#endif
  return ::fsync(fd);
}

}  // namespace

Status replaceFileAtomically(const std::string& path, std::string_view content, mode_t mode) {
  auto target = finalTarget(path);
  if (!target) return std::unexpected(target.error());
  // Leftovers may hold an older secret; removing them is a courtesy, never a reason to fail.
  (void)removeStaleTemporaries(*target);
  const std::string dir = dirOf(*target);
  auto temp = createLockedTemporary(dir, baseOf(*target));
  if (!temp) return std::unexpected(temp.error());

  auto abandon = [&](std::string_view op, int err) {
    ::close(temp->fd);
    ::unlink(temp->path.c_str());
    return std::unexpected(osError(op, temp->path, err));
  };
  if (int err = writeAll(temp->fd, content); err != 0) return abandon("write", err);
  if (::fchmod(temp->fd, mode) != 0) return abandon("chmod", errno);
  if (syncToDisk(temp->fd) != 0) return abandon("sync", errno);
  if (::rename(temp->path.c_str(), target->c_str()) != 0) return abandon("rename", errno);
  // Closed only now, so the lock marks the file as in use until it has its final name. Its data
  // is synced already, so closing has nothing left to report.
  ::close(temp->fd);
  // Make the rename itself durable. The new file is already in place, so a failure here is not
  // worth reporting as a failed write.
  if (int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return {};
}

Result<int> removeStaleTemporaries(const std::string& path) {
  auto target = finalTarget(path);
  if (!target) return std::unexpected(target.error());
  const std::string dir = dirOf(*target);
  const std::string prefix = temporaryPrefix(baseOf(*target));
  std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(dir.c_str()), ::closedir);
  if (!folder) {
    if (errno == ENOENT || errno == ENOTDIR) return 0;
    return std::unexpected(osError("open", dir, errno));
  }
  int removed = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(folder.get());
    if (!entry) break;
    if (!isTemporaryName(entry->d_name, prefix)) continue;
    auto gone = removeIfAbandoned(dir + "/" + entry->d_name);
    if (!gone) return std::unexpected(gone.error());
    removed += *gone ? 1 : 0;
  }
  if (errno != 0) return std::unexpected(osError("read", dir, errno));
  return removed;
}

}  // namespace vx
