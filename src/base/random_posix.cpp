// Random bytes from the system. std::random_device is not used: the static C++ runtime's copy
// calls arc4random, which would make vx need glibc 2.36, while getrandom(2) is in 2.25. Where
// there is no getrandom (macOS), arc4random_buf is the system's own source and cannot fail.
#include "base/random.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#ifdef HAVE_GETRANDOM
#include <sys/random.h>
#endif

namespace vx {

#ifdef HAVE_GETRANDOM

namespace {

// Fills `bytes` from /dev/urandom; false (with errno set) when it cannot.
bool readUrandom(std::span<unsigned char> bytes) {
  const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = n < 0 ? errno : EIO;
      ::close(fd);
      errno = err;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  return true;
}

}  // namespace

void randomBytes(std::span<unsigned char> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::getrandom(bytes.data() + done, bytes.size() - done, 0);
    if (n >= 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == ENOSYS && readUrandom(bytes.subspan(done))) return;
    throw std::system_error(errno, std::generic_category(), "randomBytes");
  }
}

#else

void randomBytes(std::span<unsigned char> bytes) { ::arc4random_buf(bytes.data(), bytes.size()); }

#endif

}  // namespace vx
