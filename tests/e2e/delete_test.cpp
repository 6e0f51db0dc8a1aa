// `delete` end to end: one request per run, the preview or the summary, and the statuses.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vx_fixture.h"

namespace vx::test {
namespace {

using nlohmann::json;

class DeleteE2E : public VxE2E {};

const char* const kAnswer = R"({"success":true,"results":[
    {"path":"docs","deleted_count":7,"success":true},
    {"path":"docs/a.md","status":"included_in_parent","success":false},
    {"path":"old.txt","success":true},
    {"path":"gone.txt","success":false,"error":"not found"},
    42]})";

TEST_F(DeleteE2E, OneRequestPerMode) {
  const std::string preview = "Delete preview for team:\n\n" + std::string("  ") + col("docs", 40) +
                              " folder (7 items)\n" + "  " + col("docs/a.md", 40) +
                              " [included in parent deletion]\n" + "  " + col("old.txt", 40) + " file\n" +
                              "  " + col("gone.txt", 40) + " file\n" +
                              "\nTotal: 5 paths (9 items including children)\n"
                              "\nUse --yes to proceed with deletion.\n";
  const std::string summary = "Deleting from team...\n\n" + std::string("  - ") + col("docs", 36) +
                              " folder (7 items)\n" + "  ~ " + col("docs/a.md", 36) +
                              " [included in parent]\n" + "  - " + col("old.txt", 36) + " file\n" + "  x " +
                              col("gone.txt", 36) + " [error: not found]\n" +
                              "\nSummary:\n  Paths requested: 5\n  Deleted:         2\n  Included:        1\n"
                              "  Failed:          1\n  Items removed:   7\n";
  struct Case {
    const char* name;
    std::vector<std::string> flags;
    bool dryRun;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {"NoFlagPreviewsAndRefuses", {}, true, 1, preview},
      {"DryRun", {"--dry-run"}, true, 0, preview},
      {"DryRunWinsOverYes", {"--yes", "--dry-run"}, true, 0, preview},
      {"Yes", {"-y"}, false, 0, summary},
  };
  // Paths go as typed: no cleaning, no de-duplication.
  const std::vector<std::string> paths = {"docs", "docs/a.md", "./old.txt", "gone.txt", "docs"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer fresh;
    fresh.on("POST", "/api/v1/tools/delete/batch", reply(200, kAnswer));
    std::vector<std::string> args = {"delete"};
    args.insert(args.end(), paths.begin(), paths.end());
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    RunResult r = runVx(args, against(fresh));
    EXPECT_EQ(r.status, c.status) << r;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    ASSERT_EQ(fresh.requests().size(), 1u);
    EXPECT_EQ(json::parse(fresh.requests()[0].body),
              json({{"space_id", "team"}, {"paths", paths}, {"dry_run", c.dryRun}}));
  }
}

TEST_F(DeleteE2E, AnswersOtherThanAResult) {
  struct Case {
    const char* name;
    std::vector<std::string> flags;
    Reply answer;
    int status;
    std::string out;
    std::string err;
    bool errIsPrefix = false;  // the decoder's own wording follows
  };
  const Case cases[] = {
      {"PassThroughPreviewSucceeds", {"--json"}, reply(200, R"({"results":[]})"), 0, R"({"results":[]})", ""},
      {"PassThroughDeletion", {"--json", "-y"}, reply(500, "<html>"), 0, "<html>", "Deleting from team...\n"},
      {"NullPreview", {}, reply(200, "null"), 0, "", ""},
      {"EmptyPreview",
       {},
       reply(200, "{}"),
       1,
       "",
       "Delete preview for team:\n\n\nTotal: 0 paths (0 items including children)\n"
       "\nUse --yes to proceed with deletion.\n"},
      {"EmptySummary",
       {"--yes"},
       reply(200, "{}"),
       0,
       "",
       "Deleting from team...\n\n\nSummary:\n  Paths requested: 0\n  Deleted:         0\n  Included:        "
       "0\n"
       "  Failed:          0\n  Items removed:   0\n"},
      {"NotJSON", {"--dry-run"}, reply(502, "<html>"), 1, "", "error [DELETE]: decode response: ", true},
      {"NotJSONAfterDeleting",
       {"--yes"},
       reply(502, "<html>"),
       1,
       "",
       "Deleting from team...\nerror [DELETE]: decode response: ",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer fresh;
    fresh.on("POST", "/api/v1/tools/delete/batch", c.answer);
    std::vector<std::string> args = {"delete", "x"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    RunResult r = runVx(args, against(fresh));
    EXPECT_EQ(r.status, c.status) << r;
    EXPECT_EQ(r.out, c.out);
    if (c.errIsPrefix) {
      EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << r;
      EXPECT_EQ(r.err.back(), '\n');
    } else {
      EXPECT_EQ(r.err, c.err);
    }
    EXPECT_EQ(fresh.requests().size(), 1u);
  }
}

}  // namespace
}  // namespace vx::test
