// Display width and code point counting of UTF-8 text.
#include "text/display_width.h"

#include <utf8proc.h>

#include "text/utf8.h"

namespace vx::text {

namespace {

bool isAscii(std::string_view s) {
  for (unsigned char b : s) {
    if (b >= 0x80) return false;
  }
  return true;
}

}  // namespace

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
