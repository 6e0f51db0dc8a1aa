// Reading the process environment.
#pragma once

#include <string>

namespace vx {

// The value of environment variable `name`, or empty when unset. On Windows the value is read
// through the wide interface and given in UTF-8, as every text vx holds is.
std::string getEnv(const char* name);

}  // namespace vx
