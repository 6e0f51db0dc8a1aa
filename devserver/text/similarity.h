// Fuzzy text likeness, for "did you mean" lines and similar file names.
#pragma once

#include <string>
#include <string_view>

namespace dev::text {

// `text` with runs of white space collapsed to one space and the ends trimmed.
std::string squeezeSpaces(std::string_view text);

// Dice coefficient of the character pairs of `a` and `b`: 1 for equal texts, 0 for
// texts with no pair in common. Cheap enough to compare every line of a large file.
double likeness(std::string_view a, std::string_view b);

}  // namespace dev::text
