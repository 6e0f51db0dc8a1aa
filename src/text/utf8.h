// Strict UTF-8 decoding, one code point at a time: the one decoder behind quoting, display
// width and code point counting; and encoding one code point.
#pragma once

#include <string>
#include <string_view>

namespace vx::text {

// One decoded UTF-8 sequence at the start of a text.
struct DecodedRune {
  char32_t rune = 0;   // U+FFFD for an invalid sequence
  int size = 0;        // bytes consumed: 1 for an invalid sequence, 0 only for empty input
  bool valid = false;  // false when the first byte does not start a well-formed sequence
};

// Decodes the first code point of `s` with the strict UTF-8 rules (no overlong forms, no
// surrogates, nothing above U+10FFFF). An invalid or cut-off sequence consumes one byte, so every
// byte of a text is either part of one code point or counted on its own.
DecodedRune decodeRune(std::string_view s);

// The UTF-8 bytes of `r`; those of U+FFFD for a surrogate or a value above U+10FFFF.
std::string encodeRune(char32_t r);

}  // namespace vx::text
