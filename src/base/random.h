// Random bytes from the system.
#pragma once

#include <span>

namespace vx {

// Fills `bytes` from the system's random source: getrandom(2), or /dev/urandom on a kernel
// without it; arc4random_buf where there is no getrandom; BCryptGenRandom on Windows. Throws
// std::system_error when none can be read, as std::random_device does.
void randomBytes(std::span<unsigned char> bytes);

}  // namespace vx
