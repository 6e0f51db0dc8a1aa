// Tests of the Go-style quoting and number formatting behind the parser's messages.
#include "cli/strconv.h"

#include <cmath>

#include <gtest/gtest.h>

namespace vx::cli {
namespace {

TEST(CliStrconv, Quote) {
  struct Case {
    std::string in;
    std::string want;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"read", R"("read")"},
      {"a \"b\" \\c", R"("a \"b\" \\c")"},
      {"\t\n\r\a\b\f\v", R"("\t\n\r\a\b\f\v")"},
      {std::string("\x00\x1b\x7f", 3), R"("\x00\x1b\x7f")"},
      {"h\xc3\xa9 \xe6\x96\x87", "\"h\xc3\xa9 \xe6\x96\x87\""},  // printable non-ASCII is kept
      {"\xff"
       "a\xc3",
       R"("\xffa\xc3")"},  // invalid bytes one by one
      {"\xc2\xa0\xe2\x80\x8b\xef\xbb\xbf", R"("\u00a0\u200b\ufeff")"},
      {"\xed\xa0\x80", R"("\xed\xa0\x80")"},  // an encoded surrogate is invalid
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(quote(c.in), c.want);
  }
  EXPECT_EQ(quoteChar('x'), "'x'");
  EXPECT_EQ(quoteChar('\''), R"('\'')");
  EXPECT_EQ(quoteBackOrDouble("foo bar"), "`foo bar`");
  EXPECT_EQ(quoteBackOrDouble("a`b"), R"("a`b")");
  EXPECT_EQ(quoteBackOrDouble("a\nb"), R"("a\nb")");
}

TEST(CliStrconv, FormatFloat) {
  struct Case {
    double in;
    std::string want;
  };
  const Case cases[] = {
      {0, "0"},           {-0.0, "-0"},        {1, "1"},        {0.25, "0.25"},
      {-1.5, "-1.5"},     {123456, "123456"},  {1e6, "1e+06"},  {1234567, "1.234567e+06"},
      {0.0001, "0.0001"}, {0.00001, "1e-05"},  {1e21, "1e+21"}, {0.1 + 0.2, "0.30000000000000004"},
      {HUGE_VAL, "+Inf"}, {-HUGE_VAL, "-Inf"}, {NAN, "NaN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(formatFloat(c.in), c.want);
  }
}

TEST(CliStrconv, ParseFloatAcceptsGoSpellingsOnly) {
  for (const char* ok :
       {"1", "-1.5", "+.5", "5.", "1e3", "1E-3", "0x1p-2", "0X1.8P1", "inf", "-Infinity", "NaN"}) {
    SCOPED_TRACE(ok);
    EXPECT_TRUE(std::holds_alternative<double>(parseFloat(ok)));
  }
  for (const char* bad :
       {"", ".", "e3", "1e", "1e+", " 1", "1 ", "0x10", "0x", "nan(1)", "-nan", "1_000", "infx"}) {
    SCOPED_TRACE(bad);
    EXPECT_TRUE(std::holds_alternative<std::string>(parseFloat(bad)));
  }
}

}  // namespace
}  // namespace vx::cli
