// `write patch` end to end: the order of the local checks, both modes' payloads and the outputs.
#include <gtest/gtest.h>

#include "vx_fixture.h"

namespace vx::test {
namespace {

using nlohmann::json;

constexpr const char* kPatchEndpoint = "/api/v1/tools/write/patch";
// Goes with exit status 2, while the missing --old below goes with status 1. Only a non-empty
// value counts on either side: `--new=` beside --patch is no conflict, and `--old=` alone is the
// same as no --old.
constexpr const char* kConflict = "error: --patch is mutually exclusive with --old/--new\n";
constexpr const char* kOldRequired =
    "error: --old is required for replace mode (or use --patch for V4A patch)\n";

// Adds nothing to VxE2E; the server and the runVx, against and onlyPayload helpers used below all
// come from there.
class WritePatchE2E : public VxE2E {};

// The hint expected on standard error when a web-visible file would change without --yes. The path
// is passed with its quotes already on, and the space name is fixed, so it has to agree with the
// space root "team" that the payloads carry.
std::string confirmModify(const std::string& quotedPath) {
  return "hint: This will modify " + quotedPath +
         " on team and make it visible on the web.\nConfirm with the user (explicit yes/no), then re-run "
         "with "
         "--yes.\n";
}

// Pins the order of the checks: confirmation, then the --patch conflict, then the missing --old.
// The first case breaks two rules at once and must get the hint with status 1, not the conflict
// with status 2. A path under .vx_tmp/ needs no confirmation, so those cases reach the flag checks
// without --yes.
TEST_F(WritePatchE2E, RefusesBeforeSending) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {"UnconfirmedBeatsConflict",
       {"write", "patch", "doc.md", "--old", "a", "--patch", "p"},
       1,
       confirmModify(R"("doc.md")")},
      {"UnconfirmedBeatsMissingOld", {"write", "patch", "doc.md"}, 1, confirmModify(R"("doc.md")")},
      {"ConflictWithYes", {"write", "patch", "doc.md", "--yes", "--old", "a", "--patch", "p"}, 2, kConflict},
      {"ConflictOnScratchPath",
       {"write", "patch", ".vx_tmp/t1/x", "--new", "b", "--patch", "p"},
       2,
       kConflict},
      {"NewAlone", {"write", "patch", "doc.md", "-y", "--new", "b"}, 1, kOldRequired},
      {"EmptyOldAlone", {"write", "patch", "doc.md", "-y", "--old="}, 1, kOldRequired},
      {"NothingGiven", {"write", "patch", ".vx_tmp/x"}, 1, kOldRequired},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = runVx(c.args);
    EXPECT_EQ(r.status, c.status) << r;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
  // Looked at once after the loop because all cases share this server: a single request from any
  // of them fails the test.
  EXPECT_TRUE(server.requests().empty());
}

// Whole JSON objects are compared, so a field too many fails as surely as a missing one. That is
// how the patch cases show that --all and an empty --new leave no trace in patch mode, and the
// first case that expected_mtime is absent unless --mtime was given. A time of 0 is a real value
// and is still sent.
TEST_F(WritePatchE2E, Payloads) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    json want;
  };
  const json base = {{"filepath", "doc.md"}, {"space_root", "team"}, {"task_id", "t1"}};
  // Takes the base by value, so each case extends its own copy and `base` stays as it is for the
  // next one.
  auto with = [](json p, const json& extra) {
    p.update(extra);
    return p;
  };
  const Case cases[] = {
      {"OldAlone",
       {"write", "patch", "doc.md", "--yes", "--old", "a"},
       with(base, {{"mode", "replace"}, {"old_string", "a"}, {"new_string", ""}, {"replace_all", false}})},
      {"FlagsTakenAsTyped",
       {"write", "patch", "doc.md", "--yes", "--old", R"(a\nb)", "--new", R"(c\td)", "--all", "--mtime", "0"},
       with(base, {{"mode", "replace"},
                   {"old_string", R"(a\nb)"},
                   {"new_string", R"(c\td)"},
                   {"replace_all", true},
                   {"expected_mtime", 0.0}})},
      {"PatchModeOnScratchPath",
       {"write", "patch", ".vx_tmp/t1/x", "--patch", "*** Begin Patch\n*** End Patch", "--all", "--new="},
       {{"filepath", ".vx_tmp/t1/x"},
        {"space_root", "team"},
        {"task_id", "t1"},
        {"mode", "patch"},
        {"patch", "*** Begin Patch\n*** End Patch"}}},
      {"PatchModeWithMtime",
       {"write", "patch", "doc.md", "-y", "--patch", "p", "--mtime", "99.25"},
       with(base, {{"mode", "patch"}, {"patch", "p"}, {"expected_mtime", 99.25}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A server per case keeps the request count at one and makes requests()[0] this case's own.
    LoopbackServer fresh;
    fresh.on("POST", kPatchEndpoint, reply(200, R"({"success":true})"));
    RunResult r = runVx(c.args, against(fresh));
    EXPECT_EQ(r.status, 0) << r;
    // Has to be an ASSERT: with no request recorded, the index on the next line would be out of
    // range.
    ASSERT_EQ(fresh.requests().size(), 1u) << r;
    EXPECT_EQ(json::parse(fresh.requests()[0].body), c.want);
  }
}

// Every message, success included, goes to standard error and standard output stays empty. The
// path printed is the one typed: the first answer says elsewhere.md, yet the line names docs/a.md.
// An answer without a count prints 0, and an HTTP 200 whose body says success:false still ends
// with status 1.
TEST_F(WritePatchE2E, Outputs) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string body;
    int status;
    std::string err;
  };
  const std::vector<std::string> replace = {"write", "patch", "docs/a.md", "-y", "--old", "x"};
  const std::vector<std::string> patch = {"write", "patch", "docs/a.md", "-y", "--patch", "p"};
  const Case cases[] = {
      {"Replacements", replace, R"({"success":true,"replacements":3,"filepath":"elsewhere.md"})", 0,
       "patched 3 occurrence(s) in docs/a.md\n"},
      {"NoCount", patch, R"({"success":true})", 0, "patched 0 occurrence(s) in docs/a.md\n"},
      {"WarningThenLintThenSuccess", replace,
       R"({"success":true,"replacements":1,"warning":"w","lint":{"status":"error","message":"m"}})", 0,
       "warning: w\nlint: error — m\npatched 1 occurrence(s) in docs/a.md\n"},
      {"Failure", replace,
       R"({"success":false,"error":{"code":"NOT_FOUND","message":"old_string not found"}})", 1,
       "error: NOT_FOUND\n  old_string not found\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same endpoint is registered again for each case, and the expected text relies on the
    // newest body being the one served.
    server.on("POST", kPatchEndpoint, reply(200, c.body));
    RunResult r = runVx(c.args);
    EXPECT_EQ(r.status, c.status) << r;
    EXPECT_EQ(r.out, "") << r;
    EXPECT_EQ(r.err, c.err) << r;
  }
}

// A patch sent for a scratch path may still change web-visible files: every file it names counts.
TEST_F(WritePatchE2E, PatchNeedsConfirmationForEveryFileItNames) {
  struct Case {
    const char* name;
    std::string patch;
    std::vector<std::string> extra;
    std::string hintedPath;  // empty: sent without asking
  };
  auto patchOf = [](const std::string& body) { return "*** Begin Patch\n" + body + "*** End Patch\n"; };
  // The path argument is a scratch path each time, so only the patch text can bring up the hint.
  // The padded line shows that blanks and the carriage return around a header are dropped while
  // the leading slash of /docs/b.md is kept in the hint. /.vx_tmp/t1/b counts as scratch despite
  // its slash.
  const Case cases[] = {
      {"UpdateOutsideScratch", patchOf("*** Update File: docs/a.md\n@@\n-a\n+b\n"), {}, R"("docs/a.md")"},
      {"MoveTargetOutsideScratch",
       patchOf("*** Add File: .vx_tmp/t1/new.md\n+x\n*** Update File: .vx_tmp/t1/x.md\n*** Move to: "
               "notes/x.md\n"),
       {},
       R"("notes/x.md")"},
      {"PaddedDeleteLine", patchOf("  *** Delete File: /docs/b.md \r\n"), {}, R"("/docs/b.md")"},
      {"AllScratch", patchOf("*** Add File: .vx_tmp/t1/a\n+x\n*** Delete File: /.vx_tmp/t1/b\n"), {}, ""},
      {"Confirmed", patchOf("*** Update File: docs/a.md\n"), {"--yes"}, ""},
  };
  server.on("POST", kPatchEndpoint, reply(200, R"({"success":true,"replacements":1})"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The server keeps the requests of earlier cases, so each case is judged by the difference:
    // one more when sent, none when held back.
    const size_t before = server.requests().size();
    std::vector<std::string> args = {"write", "patch", ".vx_tmp/t1/x.md", "--patch", c.patch};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    RunResult r = runVx(args);
    if (c.hintedPath.empty()) {
      EXPECT_EQ(r.status, 0) << r;
      EXPECT_EQ(server.requests().size(), before + 1);
    } else {
      EXPECT_EQ(r.status, 1) << r;
      EXPECT_EQ(r.err, confirmModify(c.hintedPath));
      EXPECT_EQ(server.requests().size(), before);
    }
  }
}

// "-" takes the patch from standard input, where no argument limit applies; consent reads it too.
TEST_F(WritePatchE2E, PatchFromStandardInput) {
  // The line of 200,000 plus signs is longer than the 128 KiB Linux usually allows for one
  // argument, so this text could not have been passed after --patch directly.
  const std::string patch =
      "*** Begin Patch\n*** Update File: .vx_tmp/t1/x\n" + std::string(200000, '+') + "\n*** End Patch\n";
  server.on("POST", kPatchEndpoint, reply(200, R"({"success":true,"replacements":1})"));
  RunResult sent = runVx({"write", "patch", ".vx_tmp/t1/x", "--patch", "-"}, {.stdinText = patch});
  EXPECT_EQ(sent.status, 0) << sent;
  EXPECT_EQ(onlyPayload()["patch"], patch);

  RunResult held = runVx({"write", "patch", ".vx_tmp/t1/x", "--patch", "-"},
                         {.stdinText = "*** Begin Patch\n*** Add File: docs/new.md\n+x\n*** End Patch\n"});
  EXPECT_EQ(held.status, 1) << held;
  EXPECT_EQ(held.err, confirmModify(R"("docs/new.md")"));
  // Still the one request from the first run; the held patch added none.
  EXPECT_EQ(server.requests().size(), 1u);
}

// With --json the answer's own verdict does not set the status: success:false gives 0 here, where
// the plain form gives 1. The body is printed byte for byte, with no newline added.
TEST_F(WritePatchE2E, JsonPassesTheBodyThrough) {
  const std::string body = R"({"success":false,"error":{"code":"CONFLICT"}})";
  server.on("POST", kPatchEndpoint, reply(200, body));
  RunResult r = runVx({"--json", "write", "patch", "doc.md", "-y", "--old", "a"});
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_EQ(r.out, body);
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace vx::test
