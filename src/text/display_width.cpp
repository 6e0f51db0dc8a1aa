// Display width and code point counting of UTF-8 text.
#include "text/display_width.h"

#include <utf8proc.h>

namespace vx::text {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

bool isAscii(std::string_view s) {
  for (unsigned char b : s) {
    if (b >= 0x80) return false;
  }
  return true;
}

}  // namespace

DecodedRune decodeRune(std::string_view s) {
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
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    size = 4;
    rune = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return {kReplacement, 1, false};
  }
  if (s.size() < static_cast<size_t>(size)) return {kReplacement, 1, false};
  if (at(1) < lo || at(1) > hi) return {kReplacement, 1, false};
  rune = (rune << 6) | (at(1) & 0x3F);
  for (int i = 2; i < size; ++i) {
    if (!isContinuation(at(i))) return {kReplacement, 1, false};
    rune = (rune << 6) | (at(i) & 0x3F);
  }
  return {rune, size, true};
}

int displayWidth(std::string_view s) {
  if (isAscii(s)) {
    int width = 0;
    for (unsigned char b : s) {
      if (b >= 32 && b <= 126) ++width;
    }
    return width;
  }

  int width = 0;
  utf8proc_int32_t state = 0;
  utf8proc_int32_t prev = -1;
  // Width of the current cluster: that of its first code point with a non-zero width.
  int clusterWidth = 0;
  while (!s.empty()) {
    DecodedRune d = decodeRune(s);
    s.remove_prefix(d.size);
    const auto cp = static_cast<utf8proc_int32_t>(d.rune);
    if (prev < 0 || utf8proc_grapheme_break_stateful(prev, cp, &state)) {
      width += clusterWidth;
      clusterWidth = 0;
    }
    if (clusterWidth == 0) clusterWidth = utf8proc_charwidth(cp);
    prev = cp;
  }
  return width + clusterWidth;
}

int codePointCount(std::string_view s) {
  int count = 0;
  while (!s.empty()) {
    s.remove_prefix(decodeRune(s).size);
    ++count;
  }
  return count;
}

std::string padRight(std::string_view s, int width) {
  std::string out(s);
  int count = codePointCount(s);
  if (count < width) out.append(static_cast<size_t>(width - count), ' ');
  return out;
}

}  // namespace vx::text
