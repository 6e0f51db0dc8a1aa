// How the temporary files of an atomic replacement are named, on every system.
#pragma once

#include <string>
#include <string_view>

namespace vx {

// Letters and digits that end each temporary file's name.
inline constexpr size_t kTemporaryRandomLength = 6;

// The name of every temporary file for `name`, up to its random part: ".<name>.tmp-".
std::string temporaryPrefix(std::string_view name);

// Whether `entry` is `prefix` followed by kTemporaryRandomLength letters or digits.
bool isTemporaryName(std::string_view entry, std::string_view prefix);

}  // namespace vx
