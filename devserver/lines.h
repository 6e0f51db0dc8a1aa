// Splitting text into lines, as the tools that match text line by line see it.
#pragma once

#include <string_view>
#include <vector>

namespace dev {

// The lines of `text` without their line ends ("\n" or "\r\n"); a final line end adds no
// empty line. The views point into `text`.
std::vector<std::string_view> splitLines(std::string_view text);

}  // namespace dev
