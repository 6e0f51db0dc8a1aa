// Tests of replace mode.
#include "patch/replace.h"

#include <gtest/gtest.h>

namespace {

// Checks replaceText for its result, its two counts and its refusals, and suggest for the similar
// lines it offers when the old text is missing. Occurrences counts the matches in the content,
// while replacements counts those actually changed.
TEST(ReplaceText, ReplacesFirstOrAll) {
  struct Case {
    const char* name;
    std::string content, oldText, newText;
    bool all;
    std::string want;
    int64_t replacements, occurrences;
  };
  // In "aaaa" the text "aa" counts twice, not three times, as matches do not overlap. In the last
  // row the inserted "aa" is not searched again, or replacing all would never end.
  const Case cases[] = {
      {"FirstOnly", "a-a-a", "a", "b", false, "b-a-a", 1, 3},
      {"All", "a-a-a", "a", "b", true, "b-b-b", 3, 3},
      {"NonOverlapping", "aaaa", "aa", "x", true, "xx", 2, 2},
      {"ByNothing", "keep drop keep", " drop", "", false, "keep keep", 1, 1},
      {"MultiLine", "f()\n{\n  x;\n}\n", "{\n  x;\n}", "{ y; }", false, "f()\n{ y; }\n", 1, 1},
      {"NewContainsOld", "ab", "a", "aa", true, "aab", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = dev::patch::replaceText(c.content, c.oldText, c.newText, c.all);
    ASSERT_TRUE(got.has_value()) << got.error().message;
    EXPECT_EQ(got->content, c.want);
    EXPECT_EQ(got->replacements, c.replacements);
    EXPECT_EQ(got->occurrences, c.occurrences);
  }
}

TEST(ReplaceText, RefusesAnEmptyOldText) {
  auto got = dev::patch::replaceText("abc", "", "x", false);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().code, "INVALID_ARGUMENT");
}

TEST(ReplaceText, MissingTextSuggestsLookalikeLines) {
  const std::string content =
      "def load(path):\n    return open(path).read()\n\ndef save(path, data):\n    pass\n";
  auto got = dev::patch::replaceText(content, "def  load(path) :", "x", false);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().code, "NOT_FOUND");
  const nlohmann::json& dym = got.error().extra["did_you_mean"];
  ASSERT_TRUE(dym.is_array());
  ASSERT_FALSE(dym.empty());
  EXPECT_EQ(dym[0]["line"], 1);
  // The snippet is the file's own line, not the text searched for.
  EXPECT_EQ(dym[0]["snippet"], "def load(path):");
}

TEST(Suggest, MultiLineWindowsDoNotOverlapAndUnrelatedTextGivesNone) {
  const std::string content = "a = 1\nb = 2\nc = 3\nzzz\na = 1\nb = 22\n";
  auto got = dev::patch::suggest(content, "a = 1\nb = 2 \n");
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[0].line, 1);
  EXPECT_EQ(got[0].snippet, "a = 1\nb = 2");
  EXPECT_EQ(got[1].line, 5);
  EXPECT_TRUE(dev::patch::suggest(content, "qqqqqqqq").empty());
}

}  // namespace
