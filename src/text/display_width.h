// Terminal display width of text, by extended grapheme clusters and East Asian width, and the
// code point counting behind %-40s style padding.
#pragma once

#include <string>
#include <string_view>

namespace vx::text {

// Columns `s` occupies. ASCII counts its printable characters (codes 32 to 126); other text counts
// each grapheme cluster by its first non-zero-width code point: 2 for Wide/Fullwidth, 0 for
// controls and zero-width code points, else 1. East Asian Ambiguous counts 1; an invalid byte
// counts as U+FFFD.
int displayWidth(std::string_view s);

// Number of Unicode code points (for %-40s style padding, which counts characters); each invalid
// byte counts as one.
int codePointCount(std::string_view s);
// `s` followed by spaces up to `width` code points (never cut).
std::string padRight(std::string_view s, int width);

}  // namespace vx::text
