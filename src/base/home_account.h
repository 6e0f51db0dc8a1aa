// The home folder the system keeps for the current account, each platform's own lookup.
#pragma once

#include <string>

namespace vx {

// The account record's home on POSIX systems, the profile folder on Windows; empty when it
// cannot be found.
std::string accountHome();

}  // namespace vx
