// The running program's names on macOS, from what the loader kept of the start.
#include <cstdint>
#include <cstring>
#include <string>

#include <crt_externs.h>
#include <mach-o/dyld.h>

#include "selfmanage/purge_platform.h"

namespace vx::selfmanage {

std::string invokedName() {
  char** argv = *::_NSGetArgv();
  return argv && argv[0] ? std::string(argv[0]) : std::string();
}

// The loader gives the path the program was started by, which may pass through links; they are
// resolved, as Linux's /proc/self/exe has them.
std::string executablePath() {
  uint32_t size = 0;
  ::_NSGetExecutablePath(nullptr, &size);
  std::string path(size, '\0');
  if (::_NSGetExecutablePath(path.data(), &size) != 0) return {};
  path.resize(std::strlen(path.c_str()));
  return resolveLinks(path).value_or(path);
}

}  // namespace vx::selfmanage
