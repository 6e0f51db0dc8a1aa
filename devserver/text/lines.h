// Splitting text into lines and trimming them, as the tools that match text line by line see it.
#pragma once

#include <string_view>
#include <vector>

namespace dev::text {

// The lines of `text` without their line ends ("\n" or "\r\n"); a final line end adds no
// empty line. The views point into `text`.
std::vector<std::string_view> splitLines(std::string_view text);

// `s` without the white space (" ", "\t", "\r", ...) at its end.
std::string_view trimRight(std::string_view s);

// `s` without the white space at either end.
std::string_view trim(std::string_view s);

}  // namespace dev::text
