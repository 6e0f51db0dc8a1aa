// Tests of flags: values parsed into their bound variables, defaults, and resets between parses.
#include "cli/command.h"

#include <cmath>

#include <gtest/gtest.h>

#include "tree_run.h"

namespace vx::cli {
namespace {

using CliFlags = TreeRun;

TEST_F(CliFlags, BooleanForms) {
  struct Case {
    std::vector<std::string> argv;
    std::string args;
    bool yes;
    bool dryRun;
  };
  // After "=" the value may be any accepted boolean spelling, such as 0 or T. Shorthands can be
  // grouped in either order: "-yd" and "-dy" both set yes and dryRun.
  const Case cases[] = {
      {{"delete", "x", "--yes"}, "x", true, false},
      {{"delete", "x", "--yes=true"}, "x", true, false},
      {{"delete", "x", "--yes=false"}, "x", false, false},
      {{"delete", "x", "--yes=0"}, "x", false, false},
      {{"delete", "x", "--yes=T"}, "x", true, false},
      // A bare boolean never takes the next word as its value.
      {{"delete", "x", "--yes", "false"}, "x,false", true, false},
      {{"delete", "-y", "x"}, "x", true, false},
      {{"delete", "-y=false", "x"}, "x", false, false},
      {{"delete", "-yd", "x"}, "x", true, true},
      {{"delete", "-dy", "x", "y"}, "x,y", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(join(c.argv));
    Outcome r = run(c.argv);
    ASSERT_TRUE(r.ok) << r.err;
    // join puts a comma between words, so "x,false" means two arguments.
    EXPECT_EQ(join(args), c.args);
    EXPECT_EQ(yes, c.yes);
    EXPECT_EQ(dryRun, c.dryRun);
  }
}

TEST_F(CliFlags, NumberFlagValues) {
  struct Case {
    std::string value;
    double mtime;
  };
  // "0x1p4" is a hexadecimal float, 1 times 2 to the power 4, so 16. The finite values are exactly
  // representable, which lets the test compare with EXPECT_EQ.
  const Case cases[] = {{"1.5", 1.5}, {"-2", -2},    {"1e3", 1000},
                        {".5", 0.5},  {"0x1p4", 16}, {"+Inf", HUGE_VAL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ASSERT_TRUE(run({"read", "file", "a", "--mtime", c.value}).ok);
    EXPECT_EQ(mtime, c.mtime);
  }
  // The lowest int64_t has a magnitude one above the highest, so parsing the digits as a positive
  // int64_t and negating afterwards would overflow.
  ASSERT_TRUE(run({"read", "file", "a", "--limit", "-9223372036854775808"}).ok);
  EXPECT_EQ(limit, INT64_MIN);
}

TEST_F(CliFlags, FlagsAreResetBeforeEveryParse) {
  ASSERT_TRUE(
      run({"--json", "--task-id", "t", "read", "file", "a", "--offset", "9", "--mtime", "0", "--mode", "x"})
          .ok);
  EXPECT_TRUE(json);
  EXPECT_EQ(offset, 9);
  EXPECT_EQ(mode, "x");
  EXPECT_TRUE(mtimeChanged);  // given, although equal to the default
  // json is declared on the root, but asking the leaf finds it up the tree.
  EXPECT_TRUE(readFile.flagChanged("json"));
  EXPECT_TRUE(readFile.flagChanged("offset"));

  // The same tree is run again. run does not touch the bound variables, so the defaults seen below
  // come from execute.
  ASSERT_TRUE(run({"read", "file", "b"}).ok);
  EXPECT_FALSE(json);
  EXPECT_EQ(taskID, "");
  EXPECT_EQ(offset, 1);
  EXPECT_EQ(limit, 500);
  EXPECT_EQ(mode, "text");
  EXPECT_FALSE(mtimeChanged);
  EXPECT_FALSE(readFile.flagChanged("json"));
  EXPECT_FALSE(readFile.flagChanged("offset"));
  // An unknown name answers false instead of failing.
  EXPECT_FALSE(readFile.flagChanged("no-such-flag"));

  // A failed parse leaves nothing behind for the next one either.
  EXPECT_FALSE(run({"read", "file", "c", "--offset", "4", "--bogus"}).ok);
  // The failed run had read "--offset 4" before it met --bogus.
  ASSERT_TRUE(run({"read", "file", "c"}).ok);
  EXPECT_EQ(offset, 1);
}

TEST_F(CliFlags, SharedVariableTakesTheChosenCommandsDefault) {
  // Both leaves bind `limit`; read file's default is 500, read raw's 20.
  readRaw.flags().addInt("limit", &limit, 20, "Line limit");
  // Adding the flag above has just written 20 into limit, so 500 here shows that the chosen
  // command's default is applied when the line is parsed.
  ASSERT_TRUE(run({"read", "file", "a"}).ok);
  EXPECT_EQ(limit, 500);
  ASSERT_TRUE(run({"read", "raw", "a"}).ok);
  EXPECT_EQ(limit, 20);
  ASSERT_TRUE(run({"read", "file", "a"}).ok);
  EXPECT_EQ(limit, 500);
}

// The starting values differ from the defaults, so each check passes only if adding the flag
// writes its default at once.
TEST_F(CliFlags, BoundVariablesHoldDefaultsBeforeAnyParse) {
  Command c;
  c.use = "c";
  std::string s = "junk";
  int64_t i = -1;
  double d = -1;
  bool b = false;
  c.flags().addString("s", &s, "dflt", "");
  c.flags().addInt("i", &i, 3, "");
  c.flags().addDouble("d", &d, 0.25, "");
  c.flags().addBool("b", &b, true, "");
  EXPECT_EQ(s, "dflt");
  EXPECT_EQ(i, 3);
  EXPECT_EQ(d, 0.25);
  EXPECT_TRUE(b);
  // The widest entry, "--s string", has 10 characters and 3 spaces after it. "--b" is padded to
  // the same column, and one more space separates the empty description from the default.
  EXPECT_NE(c.usageText().find("      --b           (default true)\n"), std::string::npos) << c.usageText();
  EXPECT_NE(c.usageText().find("      --d float     (default 0.25)\n"), std::string::npos) << c.usageText();
}

}  // namespace
}  // namespace vx::cli
