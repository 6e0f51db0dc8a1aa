// Tests of line matching: scanning a whole text must find exactly the lines that match
// one by one.
#include "text/line_matcher.h"

#include <gtest/gtest.h>

#include <chrono>

#include "text/lines.h"

namespace {

using dev::text::LineMatcher;

std::vector<size_t> oneByOne(const LineMatcher& m, std::string_view text) {
  std::vector<size_t> hits;
  const std::vector<std::string_view> lines = dev::text::splitLines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (m.matches(lines[i])) hits.push_back(i);
  }
  return hits;
}

TEST(LineMatcher, WholeTextScanAgreesWithLineByLine) {
  const char* texts[] = {
      "ab\nb\n\nxb\nb", "ab\r\nb\r\n\r\nxb\r\nb\r\n", "b\n", "\n\n", "", "a b\nb a\n", "x\nab\nb\nyb\nba\n",
  };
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

// Every line starts a match that would run to the last line if matches could span lines;
// searching again from each line would then take time quadratic in the text.
TEST(LineMatcher, MatchesNeverSpanLines) {
  auto m = LineMatcher::compile("a[^x]*b");
  ASSERT_TRUE(m.has_value());
  std::string text;
  for (int i = 0; i < 200000; ++i) text += "a\n";
  text += "b\n";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(m->matchingLines(text, [] { return false; }).empty());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(LineMatcher, StopsWhenAsked) {
  auto m = LineMatcher::compile("a");
  ASSERT_TRUE(m.has_value());
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "a\n";
  int asked = 0;
  const std::vector<size_t> hits = m->matchingLines(text, [&] { return ++asked == 2; });
  EXPECT_EQ(asked, 2);
  EXPECT_LT(hits.size(), 20000u);
  EXPECT_GT(hits.size(), 0u);
}

}  // namespace
