// Tests of line matching: scanning a whole text must find exactly the lines that match
// one by one.
#include "line_matcher.h"

#include <gtest/gtest.h>

#include "lines.h"

namespace {

using dev::LineMatcher;

// Splits the text and asks matches() about each line alone. The first test takes these zero-based
// indexes as the truth for matchingLines, over a grid of queries and texts; the second checks that
// a scan can be stopped.
std::vector<size_t> oneByOne(const LineMatcher& m, std::string_view text) {
  std::vector<size_t> hits;
  const std::vector<std::string_view> lines = dev::splitLines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (m.matches(lines[i])) hits.push_back(i);
  }
  return hits;
}

TEST(LineMatcher, WholeTextScanAgreesWithLineByLine) {
  const char* texts[] = {
      "ab\nb\n\nxb\nb", "ab\r\nb\r\n\r\nxb\r\nb\r\n", "b\n", "\n\n", "", "a b\nb a\n", "x\nab\nb\nyb\nba\n",
  };
  // Many of these could behave differently across line ends. On "ab\nb", [^x]+b could swallow both
  // lines in one match, but line by line only "ab" matches.
  const char* queries[] = {
      "b",     "^b",     "b$",        "^$",   "$",    "x*",      "\\Ab", "b\\z",  "(?-m)^b",
      "a\\nb", "[^x]+b", "(?i-m:^B)", "\\bb", "b\\b", "(?s)a.b", "^",    "a|^b$", "(?i)B$",
  };
  for (const char* query : queries) {
    auto m = LineMatcher::compile(query);
    ASSERT_TRUE(m.has_value()) << query << ": " << m.error();
    for (const char* text : texts) {
      SCOPED_TRACE(testing::Message() << "query " << query << ", text " << testing::PrintToString(text));
      EXPECT_EQ(m->matchingLines(text, [] { return false; }), oneByOne(*m, text));
    }
  }
}

TEST(LineMatcher, StopsWhenAsked) {
  auto m = LineMatcher::compile("a");
  ASSERT_TRUE(m.has_value());
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "a\n";
  int asked = 0;
  // The callback says stop at its second call; a third call would make the count below fail.
  const std::vector<size_t> hits = m->matchingLines(text, [&] { return ++asked == 2; });
  EXPECT_EQ(asked, 2);
  EXPECT_LT(hits.size(), 20000u);
  // Lines found before the stop are kept.
  EXPECT_GT(hits.size(), 0u);
}

}  // namespace
