// Strict UTF-8 decoding and encoding.
#include "text/utf8.h"

namespace vx::text {

namespace {

// Converts between UTF-8 bytes and code points. decodeRune reads one code point off the front and
// reports its size, by which the caller advances; a malformed sequence gives U+FFFD with size 1,
// so decoding resumes at the very next byte.
constexpr char32_t kReplacement = 0xFFFD;

bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

DecodedRune decodeRune(std::string_view s) {
  // Size 0 makes no progress, so a decoding loop has to stop on empty text itself.
  if (s.empty()) return {kReplacement, 0, false};
  const auto at = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b0 = at(0);
  if (b0 < 0x80) return {b0, 1, true};

  // The second byte's allowed range depends on the first: that is what rules out overlong
  // forms, surrogates and code points above U+10FFFF.
  int size = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  char32_t rune = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    size = 2;
    rune = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    size = 3;
    rune = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    // ED A0 80 would decode to U+D800, the first surrogate.
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    size = 4;
    rune = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    // F4 90 80 80 would be U+110000, one past the last code point.
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return {kReplacement, 1, false};
  }
  if (s.size() < static_cast<size_t>(size)) return {kReplacement, 1, false};
  if (at(1) < lo || at(1) > hi) return {kReplacement, 1, false};
  // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
  rune = (rune << 6) | (at(1) & 0x3F);
  for (int i = 2; i < size; ++i) {
    if (!isContinuation(at(i))) return {kReplacement, 1, false};
    rune = (rune << 6) | (at(i) & 0x3F);
  }
  return {rune, size, true};
}

std::string encodeRune(char32_t r) {
  // Surrogates and values past U+10FFFF come out as EF BF BD, which decodeRune accepts.
  if ((r >= 0xD800 && r <= 0xDFFF) || r > 0x10FFFF) r = kReplacement;
  const auto byte = [](char32_t bits) { return static_cast<char>(bits); };
  if (r < 0x80) return {byte(r)};
  if (r < 0x800) return {byte(0xC0 | r >> 6), byte(0x80 | (r & 0x3F))};
  if (r < 0x10000) return {byte(0xE0 | r >> 12), byte(0x80 | (r >> 6 & 0x3F)), byte(0x80 | (r & 0x3F))};
  return {byte(0xF0 | r >> 18), byte(0x80 | (r >> 12 & 0x3F)), byte(0x80 | (r >> 6 & 0x3F)),
          byte(0x80 | (r & 0x3F))};
}

}  // namespace vx::text
