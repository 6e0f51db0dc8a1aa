// `search` end to end: the payload with its defaults, both match shapes, counts and the paging note.
#include <gtest/gtest.h>

#include "vx_fixture.h"

namespace vx::test {
namespace {

using nlohmann::json;

// Runs `vx search` against a loopback server and checks the posted body, the rendering of
// successful answers and the handling of failed ones. Matches and counts are expected on stdout,
// hints, warnings and the paging note on stderr, each compared in full. The payload test uses a
// server per row so that it can count requests, while the other two set the fixture server's
// answer again before each run. Successful answers end with status 0 even when parts of them are
// malformed.
constexpr const char* kSearchEndpoint = "/api/v1/tools/search/files";

class SearchE2E : public VxE2E {};

TEST_F(SearchE2E, Payloads) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    json want;
  };
  const json defaults = {{"query", "TODO"}, {"space_root", "team"},     {"task_id", "t1"},
                         {"root_dir", "."}, {"search_type", "content"}, {"output_mode", "content"},
                         {"timeout", 30},   {"max_results", 50},        {"context", 0},
                         {"offset", 0}};
  // The parameter is a copy, so `defaults` keeps its values for the rows that use it unchanged.
  auto with = [](json p, const json& extra) {
    p.update(extra);
    return p;
  };
  // EveryFlag also shows that a maximum of 0 and a context of -2 are sent as given, with no
  // clamping and no return to the default.
  const Case cases[] = {
      {"Defaults", {"search", "TODO"}, defaults},
      {"EmptyGlobNotSent", {"search", "TODO", "--glob="}, defaults},
      {"EveryFlag",
       {"search", "TODO", "--glob", "*.py", "--type", "symbols", "--max", "0", "--context", "-2", "--output",
        "count", "--offset", "100", "--timeout", "5", "--root", "src"},
       with(defaults, {{"file_glob", "*.py"},
                       {"search_type", "symbols"},
                       {"max_results", 0},
                       {"context", -2},
                       {"output_mode", "count"},
                       {"offset", 100},
                       {"timeout", 5},
                       {"root_dir", "src"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer fresh;
    fresh.on("POST", kSearchEndpoint, reply(200, R"({"success":true})"));
    RunResult r = runVx(c.args, against(fresh));
    EXPECT_EQ(r.status, 0) << r;
    // Joining the streams checks both at once: a success without matches prints nothing at all.
    EXPECT_EQ(r.out + r.err, "") << r;
    ASSERT_EQ(fresh.requests().size(), 1u) << r;
    EXPECT_EQ(json::parse(fresh.requests()[0].body), c.want);
  }
}

TEST_F(SearchE2E, Renderings) {
  struct Case {
    const char* name;
    std::vector<std::string> flags;
    std::string body;
    std::string out, err;
  };
  // A line number is shown when it is above zero, and is cut to an integer only for printing: 0
  // and -3 leave the file alone, while 0.5 passes and prints as 0. A match with neither file nor
  // line prints an empty line. Counts come out sorted by name, so a.md precedes big.md though the
  // body has them the other way round, and 1000000 prints as 1e+06. The paging note works from the
  // request: with offset 100, limit 50 and total 120 it shows 120 - 100 = 20, whatever offset the
  // answer claims.
  const Case cases[] = {
      {"LineMatchesAndFileItems",
       {},
       R"({"success":true,"matches":[
            {"file":"a.py","line":12,"content":"  # TODO: x"},
            {"file":"b.py","line":0,"content":"ignored"},
            {"file":"c.py"},
            {"file":"d.py","line":-3,"content":"ignored"},
            {"file":"e.py","line":0.5,"content":"half"},
            {"line":4,"content":"no file"},
            {"content":"no file, no line"}]})",
       "a.py:12:   # TODO: x\nb.py\nc.py\nd.py\ne.py:0: half\n:4: no file\n\n",
       ""},
      {"TextMatchesSkipOtherKinds",
       {},
       R"({"success":true,"matches":["a.py",3,null,"b.py",true,[1],"c.py"]})",
       "a.py\nb.py\nc.py\n",
       ""},
      {"CountsAfterMatches",
       {},
       R"({"success":true,"matches":["x"],"counts":{"big.md":1000000,"a.md":3,"half.md":2.5,"t.md":"7"}})",
       "x\na.md: 3\nbig.md: 1e+06\nhalf.md: 2.5\nt.md: 7\n",
       ""},
      {"HintsAndWarningOnStderr",
       {},
       R"({"success":true,"hint":"try --glob","similar_files":["x.md"],"warning":"slow","matches":["m"]})",
       "m\n",
       "hint: try --glob\nsimilar:\n  1. x.md\nwarning: slow\n"},
      {"TruncatedWithDefaults",
       {},
       R"({"success":true,"matches":["m"],"truncated":true,"total":120})",
       "m\n",
       "truncated: showing 50 of 120\nhint: pass --offset 50 to read the next page\n"},
      {"TruncatedUsesSentOffset",
       {"--offset", "100"},
       R"({"success":true,"truncated":true,"total":120,"offset":0})",
       "",
       "truncated: showing 20 of 120\nhint: pass --offset 150 to read the next page\n"},
      {"NothingFound", {}, R"({"success":true,"matches":[]})", "", ""},
      {"MalformedMatchesAndCounts", {}, R"({"success":true,"matches":{"file":"a"},"counts":["a"]})", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.on("POST", kSearchEndpoint, reply(200, c.body));
    std::vector<std::string> args = {"search", "TODO"};
    // The row's flags go after the query, so `--offset 100` also exercises a flag behind the
    // positional argument.
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    RunResult r = runVx(args);
    EXPECT_EQ(r.status, 0) << r;
    EXPECT_EQ(r.out, c.out) << r;
    EXPECT_EQ(r.err, c.err) << r;
  }
}

TEST_F(SearchE2E, Failures) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string body;
    int status;
    std::string out, err;
  };
  // In ErrorBlock the match "m" is dropped, because a failed answer prints its error and nothing
  // else. NotAnObject is valid JSON of the wrong kind, so it is reported as a decoding error. With
  // --json the failed body is copied to stdout and the status stays 0.
  const Case cases[] = {
      {"ErrorBlock",
       {"search", "q"},
       R"({"success":false,"error":{"code":"TIMEOUT","message":"search took too long"},"matches":["m"]})",
       1,
       "",
       "error: TIMEOUT\n  search took too long\n"},
      {"NotAnObject",
       {"search", "q"},
       R"("text")",
       1,
       "",
       "decode response: json: cannot unmarshal string into a tool result\n"},
      {"JsonPassThrough", {"search", "q", "--json"}, R"({"success":false})", 0, R"({"success":false})", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.on("POST", kSearchEndpoint, reply(200, c.body));
    RunResult r = runVx(c.args);
    EXPECT_EQ(r.status, c.status) << r;
    EXPECT_EQ(r.out, c.out) << r;
    EXPECT_EQ(r.err, c.err) << r;
  }
}

}  // namespace
}  // namespace vx::test
