// Tests of the exec endpoints.
#include "tools/exec.h"

#include <gtest/gtest.h>

#include "process/process.h"
#include "temp_dir.h"

namespace {

using nlohmann::json;
using vx::test::TempDir;

// Checks the two exec entry points, one for shell commands and one for code in a named language.
// Both take a space and a JSON body, run a child process in the space folder or a workdir below
// it, and answer with its output and exit code. Success says that the run took place, not that the
// program ended well: a non-zero exit code or a time-out still counts as success, while a bad
// request does not.
class ExecTool : public testing::Test {
 protected:
  dev::spaces::Space space() const { return {"team", dir.path()}; }
  TempDir dir;
};

TEST_F(ExecTool, RunsCommandsInTheSpaceOrItsWorkdir) {
  std::filesystem::create_directory(dir.path() / "sub");
  json r = dev::tools::executeCommand(
      space(), {{"command", "pwd; echo oops >&2; exit 3"}, {"workdir", "sub"}, {"exec_intent", "read"}});
  EXPECT_EQ(r["success"], true);
  EXPECT_EQ(r["stdout"], (dir.path() / "sub").string() + "\n");
  EXPECT_EQ(r["stderr"], "oops\n");
  EXPECT_EQ(r["exit_code"], 3);
  EXPECT_EQ(r["timed_out"], false);
}

TEST_F(ExecTool, RunsCodeInEachLanguage) {
  struct Case {
    const char* language;
    const char* program;
    const char* code;
  };
  const Case cases[] = {
      {"python", "python3", "import os\nprint(len(os.listdir('.')))"},
      {"js", "node", "console.log(require('fs').readdirSync('.').length)"},
      {"bash", "bash", "ls | wc -l | tr -d ' '"},
  };
  // With this one file in the space each snippet must print 1, so a helper script left in the
  // working folder during the run would change the count and fail the test.
  dir.write("only.txt", "x");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    // An interpreter that is not installed skips its row instead of failing the test.
    if (dev::process::findProgram(c.program).empty()) continue;
    json r = dev::tools::executeCode(space(),
                                     {{"code", c.code}, {"language", c.language}, {"exec_intent", "read"}});
    EXPECT_EQ(r["stdout"], "1\n") << r.dump();
    EXPECT_EQ(r["exit_code"], 0);
  }
}

TEST_F(ExecTool, TimeoutKillsTheRunAndSaysSo) {
  json r =
      dev::tools::executeCommand(space(), {{"command", "sleep 20"}, {"timeout", 1}, {"exec_intent", "read"}});
  EXPECT_EQ(r["success"], true);
  EXPECT_EQ(r["timed_out"], true);
  EXPECT_EQ(r["exit_code"], 124);
  EXPECT_TRUE(r["warning"].is_string());
}

TEST_F(ExecTool, RefusesBadRequests) {
  struct Case {
    const char* name;
    json body;
    // Selects the entry point: true sends the body to executeCode, false to executeCommand.
    bool code;
  };
  // Each body is wrong in one respect and otherwise complete, so a refusal points to the check
  // named by the row.
  const Case cases[] = {
      {"NoIntent", {{"command", "true"}}, false},
      {"UnknownIntent", {{"command", "true"}, {"exec_intent", "everything"}}, false},
      {"NoCommand", {{"exec_intent", "read"}}, false},
      {"WorkdirOutside", {{"command", "true"}, {"exec_intent", "read"}, {"workdir", ".."}}, false},
      {"WorkdirMissing", {{"command", "true"}, {"exec_intent", "read"}, {"workdir", "nope"}}, false},
      {"ZeroTimeout", {{"command", "true"}, {"exec_intent", "read"}, {"timeout", 0}}, false},
      {"UnknownLanguage", {{"code", "1"}, {"language", "cobol"}, {"exec_intent", "read"}}, true},
      {"NoCode", {{"language", "bash"}, {"exec_intent", "read"}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json r = c.code ? dev::tools::executeCode(space(), c.body) : dev::tools::executeCommand(space(), c.body);
    EXPECT_EQ(r["success"], false);
    EXPECT_TRUE(r["error"]["message"].is_string());
  }
}

}  // namespace
