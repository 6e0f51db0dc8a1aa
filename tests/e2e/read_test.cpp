// `read file` and `read raw` end to end: payloads, and how each answer reaches its rendering.
#include <gtest/gtest.h>

#include "vx_fixture.h"

namespace vx::test {
namespace {

using nlohmann::json;

// Runs `vx read` against a loopback HTTP server and checks both directions: the JSON body the
// command posts, and the exit status, stdout and stderr it makes of a canned answer. Each table
// row names its arguments or answer body with the exact result expected, and SCOPED_TRACE puts the
// row's name in a failure. The payload test starts a server for each row so that it can count
// requests. The others share the fixture's server and set the answer for a path again before each
// run, so they rely on the latest answer being the one served.
class ReadE2E : public VxE2E {};

// Takes the base by value, so the update changes a copy and the shared base stays as it was.
// Members in `extra` replace those of the same name and add the rest: task_id "t1" with an extra
// "t9" gives "t9".
json with(json base, const json& extra) {
  base.update(extra);
  return base;
}

TEST_F(ReadE2E, Payloads) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* path;
    // Compared with the whole body, so a member sent without need fails the row just as a missing
    // one does.
    json want;
  };
  // Only the FlagsOverrideContext row passes a task id or space root, so elsewhere "team" and "t1"
  // must come from the context the fixture supplies.
  const json base = {{"filepath", "notes/plan.md"}, {"space_root", "team"}, {"task_id", "t1"}};
  // An explicit `--mtime 0` is sent, so being given counts and not being nonzero. An empty
  // `--sheet=` is left out, while offset -5 and limit 0 go through unclamped, even with flags on
  // both sides of the path. The raw form sends neither offset nor limit.
  const Case cases[] = {
      {"Defaults",
       {"read", "file", "notes/plan.md"},
       "/api/v1/tools/read/file",
       with(base, {{"offset", 1}, {"limit", 500}})},
      {"MtimeZeroIsSent",
       {"read", "file", "notes/plan.md", "--mtime", "0"},
       "/api/v1/tools/read/file",
       with(base, {{"offset", 1}, {"limit", 500}, {"cached_mtime", 0.0}})},
      {"Extractions",
       {"read", "file", "--pages", "3", "notes/plan.md", "--sheet=", "--range", "A1:B2", "--slides", "1-2",
        "--paragraphs", "4", "--offset", "-5", "--limit=0"},
       "/api/v1/tools/read/file",
       with(base, {{"offset", -5},
                   {"limit", 0},
                   {"pages", "3"},
                   {"cell_range", "A1:B2"},
                   {"slides", "1-2"},
                   {"paragraphs", "4"}})},
      {"FlagsOverrideContext",
       {"read", "file", "notes/plan.md", "--task-id", "t9", "--space-root", "/abs/sp"},
       "/api/v1/tools/read/file",
       with(base, {{"offset", 1}, {"limit", 500}, {"task_id", "t9"}, {"space_root", "/abs/sp"}})},
      {"Raw",
       {"read", "raw", "notes/plan.md", "--mtime", "1.5"},
       "/api/v1/tools/read/file/raw",
       with(base, {{"cached_mtime", 1.5}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new server per row keeps earlier requests out of the count below.
    LoopbackServer fresh;
    fresh.on("POST", c.path, reply(200, R"({"success":true})"));
    RunResult r = runVx(c.args, {.env = {{"VX_BASE_URL", fresh.url()}}});
    EXPECT_EQ(r.status, 0) << r;
    // ASSERT and not EXPECT, because the next line indexes the first request. A failure here ends
    // the whole test, later rows included.
    ASSERT_EQ(fresh.requests().size(), 1u);
    EXPECT_EQ(json::parse(fresh.requests()[0].body), c.want);
  }
}

TEST_F(ReadE2E, Renderings) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string body;
    // Every answer is sent with HTTP 200, so the exit status here depends on the body alone.
    int status;
    std::string out, err;
  };
  const std::vector<std::string> file = {"read", "file", "a"};
  const std::vector<std::string> raw = {"read", "raw", "a"};
  // In Truncated, the default offset 1 and limit 500 give "showing 500" and a next offset of 1 +
  // 500 = 501. In RawStreamedTextMalformed, 28 characters precede the backslash, so the zero-based
  // offset 28 points at it, and the "a" already streamed stays on stdout. SuccessMustBeTrue sends
  // the string "true", which counts as failure, and the error line stays empty because the body
  // has no code.
  const Case cases[] = {
      {"TextWithoutFinalNewline", file, R"({"success":true,"content":"one\ntwo"})", 0, "one\ntwo", ""},
      {"Truncated", file, R"({"success":true,"content":"l\n","truncated":true,"total_lines":1200})", 0, "l\n",
       "truncated: showing 500 of 1200\nhint: pass --offset 501 to read the next page\n"},
      {"Unchanged", file, R"({"success":true,"unchanged":true})", 0, "",
       "note: file unchanged since cached mtime\n"},
      {"HintsThenWarningThenContent", file,
       R"({"success":true,"hint":"h","similar_files":["x","y"],"warning":"w","content":"c"})", 0, "c",
       "hint: h\nsimilar:\n  1. x\n  2. y\nwarning: w\n"},
      // Each kind reaches its own renderer, whose texts render_test covers; content and
      // truncation are the text kind's alone.
      {"ImageIgnoresContent", file, R"({"success":true,"type":"image","content":"zzz","truncated":true})", 0,
       "[image: 0x0, , 0 bytes]\n", "base64 data available in --json mode\n"},
      {"Pdf", file, R"({"success":true,"type":"pdf"})", 0, "[pdf: 0 bytes]\n",
       "base64 data available in --json mode\n"},
      {"PdfPages", file, R"({"success":true,"type":"pdf_pages"})", 0,
       "[pdf_pages: 0 pages extracted, 0 bytes total]\n", "base64 page data available in --json mode\n"},
      {"Notebook", file, R"({"success":true,"type":"notebook"})", 0, "", "[notebook: 0 cells, language=]\n"},
      {"CapitalTypeIsText", file, R"({"success":true,"type":"PDF","content":"text"})", 0, "text", ""},
      {"RawIgnoresTypeAndTruncation", raw,
       R"({"success":true,"type":"notebook","content":"{}","truncated":true,"total":9})", 0, "{}", ""},
      {"RawStreamsWhenSuccessComesFirst", raw,
       R"({"success":true,"hint":"h","content":"a\nb","warning":"w"})", 0, "a\nb", "hint: h\nwarning: w\n"},
      {"RawHeldWhenContentComesFirst", raw, R"({"content":"c","warning":"w","success":true})", 0, "c",
       "warning: w\n"},
      {"RawStreamedTextMalformed", raw, R"({"success":true,"content":"a\x"})", 1, "a",
       "decode response: Invalid escape character in string. at offset 28\n"},
      {"Failure", file,
       R"({"success":false,"error":{"code":"NOT_FOUND","message":"no such file"},"hint":"check","similar_files":["b"]})",
       1, "", "error: NOT_FOUND\n  no such file\n  hint: check\n  similar:\n    1. b\n"},
      {"SuccessMustBeTrue", file, R"({"success":"true","content":"x"})", 1, "", "error: \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The second argument picks the endpoint, so a row needs no path of its own.
    server.on("POST", c.args[1] == "raw" ? "/api/v1/tools/read/file/raw" : "/api/v1/tools/read/file",
              reply(200, c.body));
    RunResult r = runVx(c.args);
    EXPECT_EQ(r.status, c.status) << r;
    EXPECT_EQ(r.out, c.out) << r;
    EXPECT_EQ(r.err, c.err) << r;
  }
}

// `read raw` reads its answer as it arrives, `read file` whole: both end alike on the answers
// where they could part. Only a text streamed out before its member came again stays printed.
TEST_F(ReadE2E, RawAndFileEndAlike) {
  struct Case {
    const char* name;
    std::string body;
    int status;
    // Stdout is the one place the two commands may differ: raw has printed "a" by the time the
    // repeated member turns up, while file has printed nothing. Status and stderr are shared by
    // both.
    std::string rawOut, fileOut;
    std::string err;
  };
  const Case cases[] = {
      {"ContentRepeated", R"({"success":true,"content":"a","content":"b"})", 1, "a", "",
       "decode response: repeated member \"content\"\n"},
      {"SuccessRepeatedAfterContent", R"({"success":true,"content":"a","success":false})", 1, "a", "",
       "decode response: repeated member \"success\"\n"},
      {"LoneLowSurrogate", R"({"success":true,"content":"x\udc00y"})", 0, "x\xef\xbf\xbdy", "x\xef\xbf\xbdy",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.on("POST", "/api/v1/tools/read/file/raw", reply(200, c.body));
    server.on("POST", "/api/v1/tools/read/file", reply(200, c.body));
    for (const char* command : {"raw", "file"}) {
      SCOPED_TRACE(command);
      RunResult r = runVx({"read", command, "a.txt"});
      EXPECT_EQ(r.status, c.status) << r;
      // The std::string makes this a comparison of text; two plain char pointers would be compared
      // by address.
      EXPECT_EQ(r.out, std::string(command) == "raw" ? c.rawOut : c.fileOut) << r;
      EXPECT_EQ(r.err, c.err) << r;
    }
  }
}

// With --json the body is passed on byte for byte, with no newline added, and neither the HTTP 404
// nor success:false changes the exit status.
TEST_F(ReadE2E, JsonKeepsStatusZeroOnFailure) {
  const std::string body = R"({"success":false,"error":{"code":"X"}})";
  server.on("POST", "/api/v1/tools/read/file", reply(404, body));
  RunResult r = runVx({"--json", "read", "file", "a"});
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_EQ(r.out, body);
}

}  // namespace
}  // namespace vx::test
