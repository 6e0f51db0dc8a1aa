// Finding programs on the search path.
#pragma once

#include <optional>
#include <string>

namespace vx {

// The first executable file named `name` in the folders of PATH; a name holding "/" is
// checked as it is.
std::optional<std::string> lookPath(const std::string& name);

}  // namespace vx
