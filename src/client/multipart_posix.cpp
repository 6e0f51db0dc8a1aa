// The files of a multipart body on POSIX systems: descriptors, pread, and the descriptor limit.
#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "client/multipart_file.h"

namespace vx::client {

// Non-blocking, so that a FIFO is refused instead of waiting for a writer.
Result<CheckedFile> openChecked(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return std::unexpected(osError("open file", path, errno));
  struct stat st {};
  std::optional<Error> refused;
  if (::fstat(fd, &st) != 0)
    refused = osError("open file", path, errno);
  else if (S_ISDIR(st.st_mode))
    refused = osError("copy file", path, EISDIR);
  else if (!S_ISREG(st.st_mode))
    refused = wrapError("copy file " + path, Error{"not a regular file"});
  if (refused) {
    ::close(fd);
    return std::unexpected(*refused);
  }
  return CheckedFile{fd, static_cast<int64_t>(st.st_size)};
}

// Descriptors left free for the transfer itself: its sockets, the resolver, libraries.
constexpr int kReservedDescriptors = 64;

// The soft limit is raised towards the hard one first, so a plan of many thousands of files normally keeps
// them all; whatever does not fit is opened again when it is sent.
int keptDescriptorLimit(size_t files) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  const rlim_t wanted = static_cast<rlim_t>(files) + 4 * kReservedDescriptors;
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  const rlim_t usable = std::min<rlim_t>(limit.rlim_cur, std::numeric_limits<int>::max());
  return static_cast<int>(usable) - kReservedDescriptors;
}

void closeFile(int fd) { ::close(fd); }

Result<size_t> readFileAt(int fd, const std::string& path, char* buffer, size_t capacity, int64_t offset) {
  for (;;) {
    const ssize_t n = ::pread(fd, buffer, capacity, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(osError("copy file", path, errno));
    return static_cast<size_t>(n);
  }
}

Result<int64_t> fileSize(int fd, const std::string& path) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::unexpected(osError("copy file", path, errno));
  return static_cast<int64_t>(st.st_size);
}

}  // namespace vx::client
