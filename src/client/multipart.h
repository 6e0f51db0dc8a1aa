// multipart/form-data bodies built in memory, sized once and filled.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/error.h"

namespace vx::client {

// A whole form, ready to send.
struct MultipartBody {
  std::string boundary;
  std::string bytes;
  // The "Content-Type" value that announces the boundary.
  std::string contentType() const { return "multipart/form-data; boundary=" + boundary; }
};

// Text fields first, then one part named "files" per entry of `filePaths`, carrying the file
// name at the same index of `fileNames`. Errors: "open file <path>: <cause>", "copy file <path>:
// <cause>".
Result<MultipartBody> buildMultipart(const std::map<std::string, std::string>& fields,
                                     const std::vector<std::string>& filePaths,
                                     const std::vector<std::string>& fileNames);

// A random boundary: 30 random bytes in hex, as common multipart writers make them.
std::string randomBoundary();

}  // namespace vx::client
