// Tests of the %v, %.Nf, %q and %#q helpers.
#include "text/format.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace vx::text {
namespace {

// Table-driven checks pin the exact text that the formatting helpers produce for doubles, JSON
// values, strings and single code points. Each test loops over its own table, passes one row's
// input to one helper and compares the result with the expected string. A mismatch does not stop
// the loop, so one run reports every differing row, and the scoped trace tells which row it was.
// The tests share no state, so rows can be added or reordered freely.
TEST(FormatDouble, ShortestFormWithExponentOutsideTheDecimalRange) {
  struct Case {
    double v;
    std::string want;
  };
  // Plain notation covers decimal exponents from -4 to 5: 999999 and 0.0001 stay plain, while 1e6
  // and 0.00001 switch. The exponent has a sign and at least two digits. The sum 0.1 + 0.2 needs
  // 17 digits to read back as the same double.
  const Case cases[] = {
      {0, "0"},
      {-0.0, "-0"},
      {3, "3"},
      {2.5, "2.5"},
      {-1.5, "-1.5"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {123456, "123456"},
      {999999, "999999"},
      {123456.789, "123456.789"},
      {1e6, "1e+06"},
      {1234567, "1.234567e+06"},
      {1e21, "1e+21"},
      {1e100, "1e+100"},
      {12345678901234567890.0, "1.2345678901234567e+19"},
      {0.0001, "0.0001"},
      {0.000123, "0.000123"},
      {0.00001, "1e-05"},
      {2.5e-05, "2.5e-05"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::nan(""), "NaN"},
      {std::numeric_limits<double>::infinity(), "+Inf"},
      {-std::numeric_limits<double>::infinity(), "-Inf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(formatDouble(c.v), c.want);
  }
}

TEST(FormatFixed, RoundsTheBinaryValueWithTiesToEven) {
  struct Case {
    double v;
    int precision;
    std::string want;
  };
  // Ties go to the even digit, so 1.5 and 2.5 both give 2. Only values exact in binary can tie,
  // such as 1.25 and 1.75. Rounding can carry through all digits: 1023.9990234375 becomes 1024.0.
  // A negative value rounded to zero keeps its sign.
  const Case cases[] = {
      {900, 0, "900"},
      {0.5, 0, "0"},
      {1.5, 0, "2"},
      {2.5, 0, "2"},
      {900.5, 0, "900"},
      {-0.4, 0, "-0"},
      {1048576, 0, "1048576"},
      {1.25, 1, "1.2"},
      {1.75, 1, "1.8"},
      {1.05, 1, "1.1"},  // 1.05 is slightly above the tie
      {1023.9990234375, 1, "1024.0"},
      {std::nan(""), 0, "NaN"},
      {std::numeric_limits<double>::infinity(), 1, "+Inf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(formatFixed(c.v, c.precision), c.want);
  }
}

TEST(FormatValue, PrintsJsonValuesInTheirNaturalForm) {
  struct Case {
    const char* json;
    std::string want;
  };
  // Integers print like doubles, hence 1e+06 for 1000000. Strings inside arrays stay unquoted, so
  // "a b" reads like two elements. Keys come out in byte order, with B before a.
  const Case cases[] = {
      {R"("plain text")", "plain text"},
      {R"("")", ""},
      {"3", "3"},
      {"-7", "-7"},
      {"2.5", "2.5"},
      {"1000000", "1e+06"},
      {"18446744073709551615", "1.8446744073709552e+19"},
      {"true", "true"},
      {"false", "false"},
      {"null", "<nil>"},
      {"[]", "[]"},
      {R"([1, "a b", null, [true, 2.5]])", "[1 a b <nil> [true 2.5]]"},
      {"{}", "map[]"},
      {R"({"b": 1, "a": "x", "c": {"z": null}, "B": [1]})", "map[B:[1] a:x b:1 c:map[z:<nil>]]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(formatValue(nlohmann::json::parse(c.json)), c.want);
  }
}

TEST(Quote, EscapesWhatIsNotPrintable) {
  struct Case {
    std::string in;
    std::string want;
  };
  // Raw literals keep expected escapes as text, while printable Unicode needs ordinary literals.
  // The explicit length 4 keeps the leading NUL from ending the string.
  const Case cases[] = {
      {"", R"("")"},
      {"notes/plan.md", R"("notes/plan.md")"},
      {"a \"b\" \\c", R"("a \"b\" \\c")"},
      {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {std::string("\x00\x01\x1b\x7f", 4), R"("\x00\x01\x1b\x7f")"},
      // Printable Unicode stays: letters, combining marks, symbols, emoji.
      {"h\u00e9llo \u4e2d\u6587 e\u0301 \u20ac \U0001F600",
       "\"h\u00e9llo \u4e2d\u6587 e\u0301 \u20ac \U0001F600\""},
      // Spaces other than U+0020, format characters, C1 controls, private use and unassigned.
      {"\u00a0\u00ad\u200b\u2028\u0085", R"("\u00a0\u00ad\u200b\u2028\u0085")"},
      {"\ue000\U000E0001\U0010FFFF", R"("\ue000\U000e0001\U0010ffff")"},
      {"\xc2\xa0\xe2\x80\x8b\xef\xbb\xbf", R"("\u00a0\u200b\ufeff")"},
      // Unassigned code points are not printable either.
      {"\xcd\xb8\xe0\xb8\x80", R"("\u0378\u0e00")"},
      // Invalid UTF-8, byte by byte: stray, cut off, overlong, surrogate, above U+10FFFF.
      {"a\xff"
       "b",
       R"("a\xffb")"},
      {"\xe4\xb8", R"("\xe4\xb8")"},
      {"\xc0\xaf", R"("\xc0\xaf")"},
      {"\xed\xa0\x80", R"("\xed\xa0\x80")"},
      {"\xf4\x90\x80\x80", R"("\xf4\x90\x80\x80")"},
      // A well-formed U+FFFD is an ordinary printable symbol.
      {"\ufffd", "\"\ufffd\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(quote(c.in), c.want);
  }
}

TEST(Quote, SingleCodePointInSingleQuotes) {
  struct Case {
    char32_t in;
    std::string want;
  };
  // Inputs are code points, not bytes: 0xE9 is a printable letter. Only the enclosing quote kind
  // is escaped, so a double quote stays bare.
  const Case cases[] = {
      {U'x', "'x'"},      {U'\'', R"('\'')"},    {U'"', R"('"')"},
      {U'\\', R"('\\')"}, {U'\n', R"('\n')"},    {0x1B, R"('\x1b')"},
      {0xE9, "'\u00e9'"}, {0x85, R"('\u0085')"}, {0x378, R"('\u0378')"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(quoteRune(c.in), c.want);
  }
}

TEST(Quote, BackQuotesWhenTheTextAllows) {
  struct Case {
    std::string in;
    std::string want;
  };
  // Back quotes allow no escapes, so a back quote, newline, DEL, U+FEFF or invalid byte forces the
  // double-quoted form. A tab does not.
  const Case cases[] = {
      {"foo bar", "`foo bar`"},
      {"", "``"},
      {"tab\there \u4e2d", "`tab\there \u4e2d`"},
      {"a`b", R"("a`b")"},
      {"a\nb", R"("a\nb")"},
      {"\x7f", R"("\x7f")"},
      {"\ufeffx", R"("\ufeffx")"},
      {"\xff", R"("\xff")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(quoteBackOrDouble(c.in), c.want);
  }
}

}  // namespace
}  // namespace vx::text
