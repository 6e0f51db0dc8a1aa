// Tests of display width and code point padding.
#include "text/display_width.h"

#include <string>

#include <gtest/gtest.h>

namespace vx::text {
namespace {

TEST(DisplayWidth, CountsColumnsByGraphemeCluster) {
  struct Case {
    const char* name;
    std::string s;
    int want;
  };
  const Case cases[] = {
      {"Empty", "", 0},
      {"Ascii", "alpha beta", 10},
      {"AsciiControlsCountZero", "a\tb\r\n\x7f", 2},
      {"Cjk", "\u4e2d\u6587", 4},
      {"Hangul", "\ud55c\uad6d\uc5b4", 6},
      {"Fullwidth", "\uff21\uff22", 4},
      {"IdeographicSpace", "\u3000", 2},
      {"Precomposed", "caf\u00e9", 4},
      {"CombiningMark", "e\u0301", 1},
      {"StackedMarks", "e\u0301\u0308x", 2},
      {"MarkAfterWide", "\u4e2d\u0301", 2},
      {"Emoji", "\U0001F600", 2},
      {"ZwjFamily", "\U0001F468\u200D\U0001F469\u200D\U0001F467", 2},
      {"FlagIsNeutralWidth", "\U0001F1EF\U0001F1F5", 1},
      {"AmbiguousCountsOne", "\u00a1\u2460", 2},
      {"ZeroWidthSpace", "a\u200bb", 2},
      {"ControlsInUnicodeText", "\u4e2d\t\n", 2},
      {"InvalidByteIsReplacement",
       "a\xff"
       "b\u4e2d",
       5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(displayWidth(c.s), c.want);
  }
}

TEST(CodePointCount, CountsCodePointsAndInvalidBytes) {
  struct Case {
    std::string s;
    int want;
  };
  const Case cases[] = {
      {"", 0},
      {"abc", 3},
      {"\u4e2d\u6587.txt", 6},
      {"e\u0301", 2},
      {"\U0001F600", 1},
      {"\xff\xfe", 2},
      {"\xe4\xb8", 2},  // a cut-off sequence: each byte on its own
      {"\xe4\xb8\xad", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.s);
    EXPECT_EQ(codePointCount(c.s), c.want);
  }
}

TEST(PadRight, FillsToCodePointsAndNeverCuts) {
  EXPECT_EQ(padRight("ab", 4), "ab  ");
  EXPECT_EQ(padRight("\u4e2d", 3), "\u4e2d  ");
  EXPECT_EQ(padRight("abcdef", 4), "abcdef");
  EXPECT_EQ(padRight("", 0), "");
}

}  // namespace
}  // namespace vx::text
