// Tests of the search endpoint.
#include "tools/search.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace {

using nlohmann::json;
using vx::test::TempDir;

class SearchTool : public testing::Test {
 protected:
  void SetUp() override {
    dir.write("src/a.py", "import os\nTODO one\nx = 1\nTODO two\n");
    dir.write("src/b.py", "TODO three\n");
    dir.write("docs/c.md", "no match\nTODO four\n");
    dir.write("bin.dat", std::string("TODO\0binary", 11));
  }
  json search(json body) { return dev::tools::searchFiles({"team", dir.path()}, body); }
  TempDir dir;
};

TEST_F(SearchTool, PagesMatchesInPathOrder) {
  // Matches are ordered by path, then line, so docs/c.md comes first although it was written last.
  // total counts all four matches, not the three on this page.
  json first = search({{"query", "TODO \\w+"}, {"max_results", 3}});
  EXPECT_EQ(first["total"], 4);
  EXPECT_EQ(first["truncated"], true);
  EXPECT_EQ(first["matches"], (json{{{"file", "docs/c.md"}, {"line", 2}, {"content", "TODO four"}},
                                    {{"file", "src/a.py"}, {"line", 2}, {"content", "TODO one"}},
                                    {{"file", "src/a.py"}, {"line", 4}, {"content", "TODO two"}}}));
  // The offset counts matches, not files: skipping three leaves the one in src/b.py, and 3 + 1
  // reaches the total, so truncated is false.
  json second = search({{"query", "TODO \\w+"}, {"max_results", 3}, {"offset", 3}});
  EXPECT_EQ(second["truncated"], false);
  EXPECT_EQ(second["matches"], (json{{{"file", "src/b.py"}, {"line", 1}, {"content", "TODO three"}}}));

  // Values at the top of the int64 range check that the paging arithmetic does not wrap round; a
  // wrapped end would give a wrong page or a wrong truncated flag.
  json everything = search({{"query", "TODO"}, {"max_results", INT64_MAX}});
  EXPECT_EQ(everything["matches"].size(), 4u);
  EXPECT_EQ(everything["truncated"], false);
  // An offset past the last match is no error: the page is empty while total still says 4.
  json beyond = search({{"query", "TODO"}, {"offset", INT64_MAX}});
  EXPECT_TRUE(beyond["matches"].empty());
  EXPECT_EQ(beyond["total"], 4);
  EXPECT_EQ(beyond["truncated"], false);
}

TEST_F(SearchTool, OutputModesRootGlobAndFileNames) {
  struct Case {
    const char* name;
    json body;
    const char* key;
    json want;
  };
  // Count mode answers under "counts", an object keyed by file; the other cases answer under
  // "matches". src/a.py has two matches but is listed once in files_only. With root_dir the paths
  // stay relative to the space, so they keep their "src/" prefix. With search_type "files" the
  // query is matched against file names instead of contents.
  const Case cases[] = {
      {"FilesOnly",
       {{"query", "TODO"}, {"output_mode", "files_only"}},
       "matches",
       json{"docs/c.md", "src/a.py", "src/b.py"}},
      {"Count",
       {{"query", "TODO"}, {"output_mode", "count"}},
       "counts",
       json{{"docs/c.md", 1}, {"src/a.py", 2}, {"src/b.py", 1}}},
      {"Glob",
       {{"query", "TODO"}, {"output_mode", "files_only"}, {"file_glob", "*.md"}},
       "matches",
       json{"docs/c.md"}},
      {"RootDir",
       {{"query", "TODO"}, {"output_mode", "files_only"}, {"root_dir", "src"}},
       "matches",
       json{"src/a.py", "src/b.py"}},
      {"FileNames", {{"query", "\\.py$"}, {"search_type", "files"}}, "matches", json{"src/a.py", "src/b.py"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json r = search(c.body);
    ASSERT_EQ(r["success"], true) << r.dump();
    EXPECT_EQ(r[c.key], c.want);
  }
}

TEST_F(SearchTool, ContextLinesAreMarkedAndNotCounted) {
  json r = search({{"query", "x = 1"}, {"context", 1}});
  EXPECT_EQ(r["total"], 1);
  EXPECT_EQ(r["matches"],
            (json{{{"file", "src/a.py"}, {"line", 2}, {"content", "TODO one"}, {"context", true}},
                  {{"file", "src/a.py"}, {"line", 3}, {"content", "x = 1"}},
                  {{"file", "src/a.py"}, {"line", 4}, {"content", "TODO two"}, {"context", true}}}));
}

TEST_F(SearchTool, RefusesBadRequests) {
  // Only the refusal is checked here: a broken or empty query, an unknown mode, a limit of 0, a
  // negative offset, and roots that leave the space or do not exist.
  const json cases[] = {
      {{"query", "("}},
      {{"query", ""}},
      {{"query", "x"}, {"output_mode", "lines"}},
      {{"query", "x"}, {"max_results", 0}},
      {{"query", "x"}, {"offset", -1}},
      {{"query", "x"}, {"root_dir", "../.."}},
      {{"query", "x"}, {"root_dir", "nowhere"}},
  };
  for (const json& body : cases) {
    SCOPED_TRACE(body.dump());
    EXPECT_EQ(search(body)["success"], false);
  }
}

// Lines of any length are searched; a backtracking matcher would overflow its stack on
// these or take exponential time on the nested repetition.
TEST_F(SearchTool, LongLinesAndPathologicalPatterns) {
  // Two lines, one of 90,001 characters ending in b and one of 2,000,001 ending in c. Both match
  // a.*[bc], hence the count of 2.
  dir.write("min.js", std::string(90000, 'a') + "b\n" + std::string(2000000, 'a') + "c\n");
  json r = search({{"query", "a.*[bc]"}, {"output_mode", "count"}, {"file_glob", "*.js"}});
  ASSERT_EQ(r["success"], true) << r.dump();
  EXPECT_EQ(r["counts"], (json{{"min.js", 2}}));
  EXPECT_FALSE(r.contains("warning"));

  // No line contains a d, so the matcher has to rule out every way of splitting the run of a's. A
  // file without matches is left out of counts rather than listed with 0.
  json nested = search({{"query", "(a*)*d"}, {"output_mode", "count"}, {"file_glob", "*.js"}});
  ASSERT_EQ(nested["success"], true) << nested.dump();
  EXPECT_TRUE(nested["counts"].empty());
}

// The engine's own words explain a bad query.
TEST_F(SearchTool, InvalidQueriesNameTheFault) {
  struct Case {
    const char* query;
    const char* message;
  };
  // A fixed prefix is followed by the engine's message, which quotes the faulty part of the query.
  // The lookahead a(?=b) is valid in Perl, but this engine does not support it and it is refused
  // like a syntax error.
  const Case cases[] = {
      {"*", "query is not a valid regular expression: no argument for repetition operator: *"},
      {"(", "query is not a valid regular expression: missing ): ("},
      {"a{2,1}", "query is not a valid regular expression: invalid repetition size: {2,1}"},
      {"a(?=b)", "query is not a valid regular expression: invalid perl operator: (?="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    json r = search({{"query", c.query}});
    EXPECT_EQ(r["error"], (json{{"code", "INVALID_ARGUMENT"}, {"message", c.message}}));
  }
}

// Queries are UTF-8: a class holds whole characters, not bytes.
TEST_F(SearchTool, MatchesWholeCharacters) {
  dir.write("u.txt", "caf\xc3\xa9\nna\xc3\xafve\n");
  json r = search({{"query", "^[\xc3\xa9\xc3\xaf]$|f.$"}, {"file_glob", "u.txt"}});
  EXPECT_EQ(r["matches"], (json{{{"file", "u.txt"}, {"line", 1}, {"content", "caf\xc3\xa9"}}}));
}

}  // namespace
