// Reading the process environment.
#pragma once

#include <cstdlib>
#include <string>

namespace vx {

// The value of environment variable `name`, or empty when unset.
inline std::string getEnv(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

}  // namespace vx
