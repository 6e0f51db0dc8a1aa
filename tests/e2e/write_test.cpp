// `write file` end to end: content sources, the persist confirmation, payloads and outputs.
#include <gtest/gtest.h>

#include "vx_fixture.h"

namespace vx::test {
namespace {

using nlohmann::json;

constexpr const char* kWriteEndpoint = "/api/v1/tools/write/file";
constexpr const char* kWriteOk = R"({"success":true,"bytes_written":3})";

class WriteFileE2E : public VxE2E {};

// Takes the path already quoted and escaped, so each caller spells out the quoting it expects.
std::string confirmWrite(const std::string& quotedPath) {
  return "hint: This will write " + quotedPath +
         " on team and make it visible on the web.\nConfirm with the user (explicit yes/no), then re-run "
         "with "
         "--yes.\n";
}

// The fields that every write sends. `extra` is merged over them, so it can replace a default, as
// with `append`, or add a field that is otherwise absent, such as `expected_mtime`.
json payload(const std::string& path, const std::string& content, const json& extra = json::object()) {
  json p = {
      {"filepath", path}, {"content", content}, {"space_root", "team"}, {"task_id", "t1"}, {"append", false}};
  p.update(extra);
  return p;
}

TEST_F(WriteFileE2E, Payloads) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    // No value and an empty string differ: the `EmptyStdin` row supplies empty input and expects
    // an empty file to be written.
    std::optional<std::string> stdinText;
    json want;
  };
  // Escapes are undone in an argument but not in standard input. This applies to every match, even
  // in a Windows path: `C:\new` ends up as `C:`, a line feed and `ew`. The `a/../.vx_tmp/b` row is
  // cleaned to `.vx_tmp/b` to decide about confirmation, yet sent as typed. An mtime of 0 is a
  // real value and must be sent, not taken for a missing one.
  const Case cases[] = {
      {"ArgumentEscapesUndone",
       {"write", "file", ".vx_tmp/t1/a.md", R"(one\ntwo\tC:\new)"},
       std::nullopt,
       payload(".vx_tmp/t1/a.md", "one\ntwo\tC:\new")},
      {"StdinKeptAsIs",
       {"write", "file", ".vx_tmp/a", "-y"},
       std::string(R"(one\ntwo)") + "\r\n",
       payload(".vx_tmp/a", std::string(R"(one\ntwo)") + "\r\n")},
      {"EmptyStdin", {"write", "file", ".vx_tmp/a"}, "", payload(".vx_tmp/a", "")},
      {"ScratchPathsNeedNoYes",
       {"write", "file", "/.vx_tmp/a", "x"},
       std::nullopt,
       payload("/.vx_tmp/a", "x")},
      {"DotSegmentsCleanedForTheTestOnly",
       {"write", "file", "a/../.vx_tmp/b", "x"},
       std::nullopt,
       payload("a/../.vx_tmp/b", "x")},
      {"TemporaryNeedsNoYes",
       {"write", "file", "notes.md", "x", "--temporary"},
       std::nullopt,
       payload("notes.md", "x", {{"temporary", true}})},
      {"YesLeavesNoTrace",
       {"write", "file", "notes.md", "x", "--yes"},
       std::nullopt,
       payload("notes.md", "x")},
      {"AppendAndMtimeZero",
       {"write", "file", ".vx_tmp/", "x", "--append", "--mtime", "0"},
       std::nullopt,
       payload(".vx_tmp/", "x", {{"append", true}, {"expected_mtime", 0.0}})},
      {"Mtime",
       {"write", "file", "-y", "--mtime=1712.5", "n.md", "x"},
       std::nullopt,
       payload("n.md", "x", {{"expected_mtime", 1712.5}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer fresh;
    fresh.on("POST", kWriteEndpoint, reply(200, kWriteOk));
    RunOptions options = against(fresh);
    options.stdinText = c.stdinText;
    RunResult r = runVx(c.args, options);
    EXPECT_EQ(r.status, 0) << r;
    ASSERT_EQ(fresh.requests().size(), 1u) << r;
    // Compared as parsed JSON, so key order does not matter but a missing or extra field does.
    EXPECT_EQ(json::parse(fresh.requests()[0].body), c.want);
  }
}

TEST_F(WriteFileE2E, WebVisibleWriteNeedsConfirmation) {
  struct Case {
    std::string path;
    std::string quoted;
  };
  // Near misses of the scratch folder. `.vx_tmp/../a` cleans to `a`, `../.vx_tmp/a` leads outside,
  // letter case counts, `.vx_tmpx` only shares a prefix, and a backslash does not separate folders
  // here. A single leading slash is accepted in `Payloads`, but two are not. The last row expects
  // quotes and the tab to be escaped while the other characters stay readable.
  const Case cases[] = {
      {"notes.md", R"("notes.md")"},           {"//.vx_tmp/a", R"("//.vx_tmp/a")"},
      {".vx_tmp/../a", R"(".vx_tmp/../a")"},   {"../.vx_tmp/a", R"("../.vx_tmp/a")"},
      {".VX_TMP/a", R"(".VX_TMP/a")"},         {".vx_tmpx/a", R"(".vx_tmpx/a")"},
      {".vx_tmp\\a", R"(".vx_tmp\\a")"},       {"", R"("")"},
      {"说\"明\"\t.md", R"("说\"明\"\t.md")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    RunResult r = runVx({"write", "file", c.path, "content"});
    EXPECT_EQ(r.status, 1) << r;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, confirmWrite(c.quoted));
  }
  // Standard input is read before the refusal, and the refusal still sends nothing.
  RunOptions piped;
  piped.stdinText = "piped";
  RunResult r = runVx({"write", "file", "notes.md"}, piped);
  EXPECT_EQ(r.status, 1) << r;
  EXPECT_EQ(r.err, confirmWrite(R"("notes.md")"));
  // Also covers the loop above, which uses the same server.
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(WriteFileE2E, ConfirmationNamesTheSpaceRootAsGiven) {
  // The root appears without quotes or escapes, unlike the path.
  RunResult r = runVx({"write", "file", "a.md", "x", "--space-root", "/srv/spaces/研究"});
  EXPECT_EQ(r.status, 1) << r;
  EXPECT_EQ(
      r.err,
      "hint: This will write \"a.md\" on /srv/spaces/研究 and make it visible on the web.\nConfirm with the "
      "user (explicit yes/no), then re-run with --yes.\n");
}

TEST_F(WriteFileE2E, Outputs) {
  struct Case {
    const char* name;
    std::string body;
    int status;
    std::string err;
  };
  // Fields are read strictly by type: 12.9 bytes are cut to 12, a missing count is 0, the string
  // "true" does not make a write temporary, and `success` set to 1 counts as a failure. A hint is
  // shown with a failure but dropped after a success. Warning and lint come before the success
  // line.
  const Case cases[] = {
      {"ResultPath", R"({"success":true,"bytes_written":12.9,"filepath":"docs/a.md"})", 0,
       "wrote 12 bytes to docs/a.md\n"},
      {"ArgumentPathWhenResultHasNone", R"({"success":true})", 0, "wrote 0 bytes to a.md\n"},
      {"Temporary",
       R"({"success":true,"bytes_written":5,"temporary":true,"filepath":".vx_tmp/t1/a.md","logical_path":"a.md"})",
       0, "wrote 5 bytes to .vx_tmp/t1/a.md (temporary; logical path: a.md)\n"},
      {"TemporaryWithoutLogicalPath", R"({"success":true,"bytes_written":5,"temporary":true})", 0,
       "wrote 5 bytes to a.md (temporary; logical path: )\n"},
      {"TemporaryMustBeTrue", R"({"success":true,"bytes_written":1,"temporary":"true","logical_path":"x"})",
       0, "wrote 1 bytes to a.md\n"},
      {"WarningThenLintThenSuccess",
       R"({"success":true,"bytes_written":2,"warning":"big","lint":{"status":"error","output":"E1 bad"},"hint":"unused"})",
       0, "warning: big\nlint: error — E1 bad\nwrote 2 bytes to a.md\n"},
      {"Conflict",
       R"({"success":false,"error":{"code":"CONFLICT","message":"file changed since mtime"},"hint":"re-read it"})",
       1, "error: CONFLICT\n  file changed since mtime\n  hint: re-read it\n"},
      {"SuccessMustBeTrue", R"({"success":1,"bytes_written":2})", 1, "error: \n"},
      {"NotAnObject", R"([1])", 1, "decode response: json: cannot unmarshal array into a tool result\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Registered again for each row on the shared server, so the newest reply has to be the one
    // that is used.
    server.on("POST", kWriteEndpoint, reply(200, c.body));
    RunResult r = runVx({"write", "file", "a.md", "x", "--yes"});
    EXPECT_EQ(r.status, c.status) << r;
    // Without `--json` even a success is reported on standard error, leaving standard output
    // empty.
    EXPECT_EQ(r.out, "") << r;
    EXPECT_EQ(r.err, c.err) << r;
  }
}

TEST_F(WriteFileE2E, JsonPassesTheBodyThrough) {
  const std::string body = R"({"success":false,"error":{"code":"CONFLICT"}})";
  server.on("POST", kWriteEndpoint, reply(409, body));
  RunResult r = runVx({"write", "file", "a.md", "x", "--yes", "--json"});
  // With `--json` neither the 409 nor `success: false` affects the exit status; the caller has to
  // read the body.
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_EQ(r.out, body);
  EXPECT_EQ(r.err, "");
}

TEST_F(WriteFileE2E, UnreadableStdinSendsNothing) {
  // A directory as standard input: every read fails.
  RunOptions shell;
  shell.binary = "/bin/sh";
  shell.env["VX"] = VX_COMMAND;
  // `exec` replaces the shell, so the status is that of vx itself. The path is a scratch one,
  // which rules out the confirmation as the reason for exit status 1.
  RunResult r = runVxProcess({"-c", "exec \"$VX\" write file .vx_tmp/a < /"}, shell);
  EXPECT_EQ(r.status, 1) << r;
  EXPECT_EQ(r.err, "error reading stdin: is a directory\n");
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(WriteFileE2E, ThreeArgumentsAreRefusedByTheParser) {
  RunResult r = runVx({"write", "file", "a", "b", "c"});
  // Wrong usage exits with 3, apart from the 1 of a refused or failed write.
  EXPECT_EQ(r.status, 3) << r;
  EXPECT_TRUE(r.err.starts_with("Error: accepts between 1 and 2 arg(s), received 3\n")) << r;
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace vx::test
