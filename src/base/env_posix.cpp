// Reading the process environment on POSIX systems.
#include "base/env.h"

#include <cstdlib>

namespace vx {

std::string getEnv(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

}  // namespace vx
