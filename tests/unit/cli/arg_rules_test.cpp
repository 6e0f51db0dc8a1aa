// Tests of argument rules: how many positional arguments a command takes, checked before any step
// runs.
#include "cli/command.h"

#include <gtest/gtest.h>

#include "tree_run.h"

namespace vx::cli {
namespace {

using CliArgRules = TreeRun;

// Each bad command line must fail with its own message and the usage text, and `events` must stay
// empty: a rule applied after a step had run would leave an entry there.
TEST_F(CliArgRules, ArgumentRulesAreCheckedBeforePreRun) {
  struct Case {
    std::vector<std::string> argv;
    std::string message;
    // The command the words lead to, whose usage text follows the error, rather than its parent's
    // or the root's.
    const Command* command;
  };
  const Case cases[] = {
      {{"read", "file"}, "accepts 1 arg(s), received 0", &readFile},
      {{"read", "file", "a", "b"}, "accepts 1 arg(s), received 2", &readFile},
      {{"write", "file", "a", "b", "c"}, "accepts between 1 and 2 arg(s), received 3", &writeFile},
      {{"delete"}, "requires at least 1 arg(s), only received 0", &del},
      {{"logout", "x"}, R"(unknown command "x" for "vxt logout")", &logout},
      {{"login"}, "accepts 1 arg(s), received 0", &login},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(join(c.argv));
    Outcome r = run(c.argv);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, c.message);
    EXPECT_EQ(r.err, "Error: " + c.message + "\n" + c.command->usageText() + "\n");
    EXPECT_TRUE(events.empty()) << join(events);
  }
  // Both ends of the 1 to 2 range pass. The first element names its type because the loop cannot
  // deduce one from the bare braced lists.
  for (const std::vector<std::string>& ok : {std::vector<std::string>{"write", "file", "a"},
                                             {"write", "file", "a", "b"},
                                             {"list", "extra", "words"},
                                             {"secret", "anything"}}) {
    SCOPED_TRACE(join(ok));
    EXPECT_TRUE(run(ok).ok);
  }
}

}  // namespace
}  // namespace vx::cli
