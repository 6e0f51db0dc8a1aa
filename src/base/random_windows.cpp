// Random bytes from the system's generator on Windows.
#include "base/random.h"

#include <windows.h>

// After windows.h, which it needs.
#include <bcrypt.h>

#include <algorithm>
#include <system_error>

namespace vx {

void randomBytes(std::span<unsigned char> bytes) {
  // BCryptGenRandom takes a 32-bit length.
  while (!bytes.empty()) {
    const ULONG n = static_cast<ULONG>(std::min<size_t>(bytes.size(), 1u << 30));
    const NTSTATUS status = ::BCryptGenRandom(nullptr, bytes.data(), n, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (status < 0) throw std::system_error(static_cast<int>(status), std::system_category(), "randomBytes");
    bytes = bytes.subspan(n);
  }
}

}  // namespace vx
