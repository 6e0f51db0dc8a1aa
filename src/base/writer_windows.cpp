// The descriptor writer on Windows.
#include "base/writer.h"

#include <io.h>
#include <windows.h>

#include <algorithm>

namespace vx {

// Straight to the descriptor's handle: the C runtime's write would turn "\n" into "\r\n" on a
// descriptor in text mode, and vx's bytes must be the same on every system.
void FdWriter::write(std::string_view bytes) {
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd_));
  if (handle == INVALID_HANDLE_VALUE) return;
  while (!bytes.empty()) {
    // WriteFile takes a 32-bit length; a console takes far less at once, and says so.
    const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
    DWORD done = 0;
    if (!::WriteFile(handle, bytes.data(), want, &done, nullptr) || done == 0) {
      return;  // a closed pipe or full disk is not ours to report
    }
    bytes.remove_prefix(done);
  }
}

}  // namespace vx
