// Tests of command records: which flag a name finds up the tree.
#include "cli/command.h"

#include <gtest/gtest.h>

#include "tree_run.h"

namespace vx::cli {
namespace {

using CliCommand = TreeRun;

// The flag belongs to the root, yet it is accepted after the leaf, before it and between the
// command words, with its value as the next word, after "=" or attached. Args must hold just "a":
// an x left over there would mean the value was read as an argument.
TEST_F(CliCommand, InheritedShorthandTakesItsValue) {
  std::string space;
  root.persistentFlags().addString("space", &space, "", "Space", 's');
  for (const std::vector<std::string>& argv : {std::vector<std::string>{"read", "file", "a", "-s", "x"},
                                               {"-s=x", "read", "file", "a"},
                                               {"read", "-sx", "file", "a"}}) {
    SCOPED_TRACE(join(argv));
    Outcome r = run(argv);
    ASSERT_TRUE(r.ok) << r.err;
    EXPECT_EQ(space, "x");
    EXPECT_EQ(join(args), "a");
  }
}

TEST_F(CliCommand, LocalFlagShadowsPersistentOne) {
  for (const std::vector<std::string>& argv :
       {std::vector<std::string>{"login", "tok", "--base-url", "http://l"},
        {"--base-url", "http://l", "login", "tok"},
        {"login", "--base-url=http://l", "tok"}}) {
    SCOPED_TRACE(join(argv));
    Outcome r = run(argv);
    ASSERT_TRUE(r.ok) << r.err;
    EXPECT_EQ(loginBaseURL, "http://l");
    EXPECT_EQ(baseURL, "");
    // flagChanged asks the nearest flag of that name, so login answers for its own one and the
    // root's stays unchanged, even when the word stands before login.
    EXPECT_TRUE(login.flagChanged("base-url"));
    EXPECT_FALSE(root.flagChanged("base-url"));
  }
  ASSERT_TRUE(run({"logout", "--base-url", "http://g"}).ok);
  EXPECT_EQ(baseURL, "http://g");
  EXPECT_EQ(loginBaseURL, "");
  EXPECT_TRUE(logout.flagChanged("base-url"));
}

}  // namespace
}  // namespace vx::cli
