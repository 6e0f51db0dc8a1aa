// Tests of the spaces table.
#include "render/table.h"

#include <string>

#include <gtest/gtest.h>

#include "base/writer.h"

namespace vx::render {
namespace {

// Renders JSON tables to a string and compares every character, trailing spaces included. A column
// is as wide as its widest header or cell, columns are two spaces apart, and a number column is
// put in front. One test walks through shapes and value kinds, the other through a row count with
// two digits.
TEST(SpacesTable, AlignsColumnsByDisplayWidth) {
  struct Case {
    const char* name;
    const char* result;
    std::string want;
  };
  // Widths are terminal columns: 中文字 takes 6, so NAME gets two spaces of padding, while e with its
  // combining mark takes 1 and gets five. The header row pads its last cell but data rows do not.
  // A row that is not an array keeps its number and has no cells, and cells beyond the headers
  // follow without alignment.
  const Case cases[] = {
      {"OneRow", R"({"columns": ["NAME", "OWNER"], "rows": [["alpha", "li"]]})",
       "#  NAME   OWNER\n"
       "-  -----  -----\n"
       "1  alpha  li\n"},
      {"NoRows", R"({"columns": ["NAME", "OWNER"], "rows": []})",
       "#  NAME  OWNER\n"
       "-  ----  -----\n"},
      {"NoColumnsNoRows", "{}", "#\n-\n"},
      {"CjkAndCombiningMark",
       R"({"columns": ["NAME", "OWNER"], "rows": [["中文字", "li"], ["e\u0301", "wang"]]})",
       "#  NAME    OWNER\n"
       "-  ------  -----\n"
       "1  中文字  li\n"
       "2  e\u0301       wang\n"},
      {"HeaderRowPadsItsLastCell", R"({"columns": ["A", "B"], "rows": [["x", "yyyy"]]})",
       "#  A  B   \n"
       "-  -  ----\n"
       "1  x  yyyy\n"},
      {"SurplusCellsUnpadded", R"({"columns": ["A"], "rows": [["x", "one"], ["y", "one", "two"]]})",
       "#  A\n"
       "-  -\n"
       "1  x  one\n"
       "2  y  one  two\n"},
      {"ShortRowEndsEarly", R"({"columns": ["A", "BB"], "rows": [["x"], "not a row", ["y", "z"]]})",
       "#  A  BB\n"
       "-  -  --\n"
       "1  x\n"
       "2\n"
       "3  y  z\n"},
      {"ValuesInTextForm", R"({"columns": ["V", 5], "rows": [[3, null], [true, 1000000], [2.5, [1, "a"]]]})",
       "#  V     5    \n"
       "-  ----  -----\n"
       "1  3     <nil>\n"
       "2  true  1e+06\n"
       "3  2.5   [1 a]\n"},
      {"ColumnsNotAnArray", R"({"columns": "NAME", "rows": [["a"]]})",
       "#\n"
       "-\n"
       "1  a\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StringWriter out;
    SpacesTable(out, nlohmann::json::parse(c.result));
    EXPECT_EQ(out.text(), c.want);
  }
}

TEST(SpacesTable, TwelveRowsWidenTheNumberColumn) {
  nlohmann::json result = {{"columns", {"N"}}, {"rows", nlohmann::json::array()}};
  // The braces make a one-cell array; a bare "x" would not count as a row.
  for (int i = 0; i < 12; ++i) result["rows"].push_back({"x"});
  std::string want = "#   N\n--  -\n";
  // The number column is two wide, so 1 to 9 need one space of padding before the two-space gap.
  for (int k = 1; k <= 12; ++k) want += std::to_string(k) + (k < 10 ? "   x\n" : "  x\n");
  StringWriter out;
  SpacesTable(out, result);
  EXPECT_EQ(out.text(), want);
}

}  // namespace
}  // namespace vx::render
