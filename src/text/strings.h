// Small text helpers shared by every module.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vx::text {

// Removes surrounding white space (space, tab, line feed, carriage return, vertical tab, form feed).
std::string trim(std::string_view s);
// ASCII lower case; other bytes unchanged.
std::string toLower(std::string_view s);
bool startsWith(std::string_view s, std::string_view prefix);
// Splits at every `sep`; always gives at least one piece.
std::vector<std::string> split(std::string_view s, char sep);
std::string join(const std::vector<std::string>& parts, std::string_view sep);
std::string replaceAll(std::string_view s, std::string_view from, std::string_view to);

}  // namespace vx::text
