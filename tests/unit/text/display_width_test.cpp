// Tests of display width and code point padding.
#include "text/display_width.h"

#include <string>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include "scoped_env.h"
#endif

namespace vx::text {
namespace {

// Code points are grouped into clusters first and each cluster is measured once, so a family of
// three joined emoji takes 2 columns, not 6. Control characters count zero. An invalid byte counts
// as one replacement character: in the last case `a`, the byte and `b` take 1 each and the Chinese
// character 2, which makes 5.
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

// A cluster takes the width of its first code point that is not zero-width. In the last case the
// inverted exclamation mark with its accent gives 1 or 2 and `x` adds 1, hence 2 and 3. The single
// code point for é is ambiguous, but `e` with a combining accent is not, so text that looks the
// same can measure differently.
TEST(DisplayWidth, AmbiguousIsWideOnlyWhenAsked) {
  struct Case {
    const char* name;
    std::string s;
    int narrow;
    int wide;
  };
  const Case cases[] = {
      {"Ascii", "ab", 2, 2},
      {"InvertedExclamationAndCircledOne", "\u00a1\u2460", 2, 4},
      {"GreekAndBoxDrawing", "\u03b1\u2500", 2, 4},
      {"PrivateUse", "\ue000", 1, 2},
      {"WideStaysTwo", "\u4e2d", 2, 2},
      {"NeutralStaysOne", "\u00e7", 1, 1},
      {"EAcuteIsAmbiguous", "\u00e9", 1, 2},
      // An ambiguous combining mark is still zero-width: the cluster keeps its base's width.
      {"AmbiguousMarkAfterBase", "e\u0301", 1, 1},
      {"ClusterTakesFirstNonZero", "\u00a1\u0301x", 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(displayWidth(c.s, false), c.narrow);
    EXPECT_EQ(displayWidth(c.s, true), c.wide);
  }
}

TEST(IsEastAsianConsole, ByCodePageOutsideWindowsTerminal) {
  struct Case {
    ConsoleFacts console;
    bool want;
  };
  // Code page 51932 counts and 51949 does not, so the accepted numbers are picked one by one and
  // not by range. Under Windows Terminal even 932 gives false.
  const Case cases[] = {
      {{932, false}, true},   {{936, false}, true},    {{949, false}, true},    {{950, false}, true},
      {{51932, false}, true}, {{932, true}, false},    {{65001, false}, false}, {{437, false}, false},
      {{0, false}, false},    {{51949, false}, false},
  };
  for (const Case& c : cases) {
    // The cases have no names, so the trace is built from the facts themselves.
    SCOPED_TRACE(testing::Message() << c.console.codePage << (c.console.windowsTerminal ? " WT" : ""));
    EXPECT_EQ(isEastAsianConsole(c.console), c.want);
  }
}

#ifdef _WIN32
TEST(CurrentConsole, ReadsTheCodePageAndWindowsTerminal) {
  {
    // The block ends the life of this setting before the next one changes the same variable.
    test::ScopedEnv vars{{"WT_SESSION", std::nullopt}};
    EXPECT_EQ(currentConsole().codePage, GetConsoleOutputCP());
    EXPECT_FALSE(currentConsole().windowsTerminal);
  }
  test::ScopedEnv vars{{"WT_SESSION", "2b7e3c1a-0000-4000-8000-000000000000"}};
  EXPECT_TRUE(currentConsole().windowsTerminal);
}
#else
// Code page 0 is not an East Asian one, so an ambiguous character measured without the second
// argument takes one column.
TEST(CurrentConsole, NoneOutsideWindows) {
  EXPECT_EQ(currentConsole().codePage, 0u);
  EXPECT_EQ(displayWidth("\u00a1"), 1);
}
#endif

// This is a count of code points, not of columns: `e` with a combining accent is 2 here but 1
// wide, and an emoji is 1 here but 2 wide.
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

// The second argument is a number of code points: one Chinese character padded to 3 gets two
// spaces, although the result is 4 columns wide. Text that is already longer comes back whole, so
// callers cannot rely on it as an upper limit.
TEST(PadRight, FillsToCodePointsAndNeverCuts) {
  EXPECT_EQ(padRight("ab", 4), "ab  ");
  EXPECT_EQ(padRight("\u4e2d", 3), "\u4e2d  ");
  EXPECT_EQ(padRight("abcdef", 4), "abcdef");
  EXPECT_EQ(padRight("", 0), "");
}

}  // namespace
}  // namespace vx::text
