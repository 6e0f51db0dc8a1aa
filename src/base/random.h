// Random bytes from the kernel.
#pragma once

#include <span>

namespace vx {

// Fills `bytes` from the kernel's random source: getrandom(2), or /dev/urandom on a kernel
// without it. Throws std::system_error when neither can be read, as std::random_device does.
void randomBytes(std::span<unsigned char> bytes);

}  // namespace vx
