// Tests of line paging.
#include "text/paging.h"

#include <gtest/gtest.h>

namespace {

// Checks that a page is cut from a text by a 1-based first line and a line limit, keeping line
// endings as they are.
TEST(PageText, SelectsLinesAndReportsTheRest) {
  struct Case {
    const char* name;
    std::string text;
    int64_t offset, limit;
    std::string content;
    int64_t total;
    bool truncated;
  };
  const Case cases[] = {
      {"Whole", "a\nb\nc\n", 1, 500, "a\nb\nc\n", 3, false},
      {"FirstPage", "a\nb\nc\n", 1, 2, "a\nb\n", 3, true},
      {"LastPageExactly", "a\nb\nc\n", 2, 2, "b\nc\n", 3, false},
      {"NoFinalNewline", "a\nb", 2, 5, "b", 2, false},
      {"CrlfKept", "a\r\nb\r\n", 1, 1, "a\r\n", 2, true},
      {"PastTheEnd", "a\n", 5, 10, "", 1, false},
      {"Empty", "", 1, 10, "", 0, false},
      {"HugeLimit", "a\nb\n", 2, INT64_MAX, "b\n", 2, false},
      {"EmptyLines", "\n\n\n", 2, 1, "\n", 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dev::text::Page page = dev::text::pageText(c.text, c.offset, c.limit);
    EXPECT_EQ(page.content, c.content);
    EXPECT_EQ(page.totalLines, c.total);
    EXPECT_EQ(page.truncated, c.truncated);
  }
}

}  // namespace
