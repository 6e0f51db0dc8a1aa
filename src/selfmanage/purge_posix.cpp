// The running program's names and link resolution on POSIX systems, through /proc.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include "selfmanage/purge_platform.h"

namespace vx::selfmanage {

std::string invokedName() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string first;
  // The kernel ends each argument with a NUL, so reading up to the first one yields the name
  // alone, spaces included.
  std::getline(in, first, '\0');
  return first;
}

std::string executablePath() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.string();
}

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
