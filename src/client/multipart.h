// multipart/form-data bodies built in memory, sized once and filled.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/error.h"

namespace vx::client {

struct MultipartBody {
  std::string boundary;
  std::string bytes;
  std::string contentType() const { return "multipart/form-data; boundary=" + boundary; }
};

// Text fields first, then one part named "files" per entry of `filePaths`, carrying the file
// name at the same index of `fileNames`. Errors: "open file %s: %w", "copy file %s: %w".
Result<MultipartBody> buildMultipart(const std::map<std::string, std::string>& fields,
                                     const std::vector<std::string>& filePaths,
                                     const std::vector<std::string>& fileNames);

// A random boundary: 30 random bytes in hex, as common multipart writers make them.
std::string randomBoundary();

}  // namespace vx::client
