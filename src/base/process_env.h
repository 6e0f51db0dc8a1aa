// The environment a child is given, on every system.
#pragma once

#include <string>
#include <vector>

namespace vx {

// `env` ("NAME=value" entries) with one entry per name, the last one winning: with duplicates,
// what the child's getenv sees would depend on its C library. `nameOf` gives the name an entry
// sets, as the system compares names.
std::vector<std::string> withoutDuplicateNames(const std::vector<std::string>& env,
                                               std::string (*nameOf)(const std::string&));

}  // namespace vx
