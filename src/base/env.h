// Reading the process environment.
#pragma once

#include <string>

namespace vx {

// The value of environment variable `name` as UTF-8, or empty when unset.
std::string getEnv(const char* name);

}  // namespace vx
