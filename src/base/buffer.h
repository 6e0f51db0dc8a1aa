// Room for large buffers.
#pragma once

#include <cstddef>
#include <string>

namespace vx {

// Asks for huge pages below the `bytes` at `storage`: first touches of fresh memory, one fault
// per small page, would otherwise cost more than filling it. Only advice; nothing changes where
// the system has no huge pages or they are off.
void adviseHugePages(void* storage, size_t bytes);

// Reserves room for `length` bytes in `buffer`, in huge pages where the system has them and the
// buffer is large.
void reserveBuffer(std::string& buffer, size_t length);

}  // namespace vx
