// Link resolution for purge on POSIX systems.
#include <cstdlib>

#include <sys/stat.h>

#include "selfmanage/purge_platform.h"

namespace vx::selfmanage {

std::optional<std::string> resolveLinks(const std::string& path) {
  // Given a null buffer, realpath allocates the result, which must be freed once copied. It fails
  // if any part of the path is missing.
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return std::nullopt;
  std::string resolved = real;
  std::free(real);
  return resolved;
}

bool pathExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace vx::selfmanage
