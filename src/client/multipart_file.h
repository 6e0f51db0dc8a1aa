// The files of a multipart body as the platform opens and reads them, by descriptor number:
// the lowest free number comes back, so a number says how close the descriptor limit is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/error.h"

namespace vx::client {

// A file opened and checked for sending: its descriptor and its size.
struct CheckedFile {
  int fd;
  int64_t size;
};

// Opens `path` and checks that it can be sent as it stands: a regular file, whose size fixes its
// part of the body. A FIFO is refused instead of waiting for a writer. A folder fails as reading
// it would. Errors: "open file <path>: <cause>", "copy file <path>: <cause>".
Result<CheckedFile> openChecked(const std::string& path);

// The number below which a checked file's descriptor may stay open; files past it are opened
// again when their turn comes. `files` is how many the body holds.
int keptDescriptorLimit(size_t files);

void closeFile(int fd);

// Up to `capacity` bytes of the file `fd` (at `path`) from `offset`; 0 at its end. Fails with
// "copy file <path>: <cause>".
Result<size_t> readFileAt(int fd, const std::string& path, char* buffer, size_t capacity, int64_t offset);

// The file's size now. Fails with "copy file <path>: <cause>".
Result<int64_t> fileSize(int fd, const std::string& path);

}  // namespace vx::client
