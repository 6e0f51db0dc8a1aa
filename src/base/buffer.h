// Room for large buffers.
#pragma once

#include <cstddef>
#include <string>

namespace vx {

// Reserves room for `length` bytes in `buffer`, in huge pages where the system has them and the
// buffer is large.
void reserveBuffer(std::string& buffer, size_t length);

}  // namespace vx
