// The descriptor writer on POSIX systems.
#include "base/writer.h"

#include <unistd.h>
#include <cerrno>

namespace vx {

void FdWriter::write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // a closed pipe or full disk is not ours to report
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace vx
