// Tests of the command tree: flag parsing, command lookup, calling order, errors and help.
#include "cli/command.h"

#include <cmath>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>

#include "cli/completion.h"
#include "sample_tree.h"

namespace vx::cli {
namespace {

// Runs argv lists through execute on a sample command tree and compares the returned error, both
// output streams, the recorded step events and the variables bound to flags. The fixture's run
// clears the records and packs the result, so one test can run the tree many times and read the
// flag variables after each run. Changes a test makes to the root last only for that test, since
// gtest builds a new fixture for each one. The final test calls scanFlags directly and executes
// nothing.
struct Outcome {
  bool ok = false;
  std::string error;  // the returned error's message
  std::string out;
  std::string err;
};

// The sample tree, whose steps record what ran.
class CliCommand : public testing::Test, protected test::SampleTree {
 protected:
  // Clearing events and args first means that afterwards they hold only what this run recorded.
  // The input stream is empty, so a step that reads from it meets the end at once. On success the
  // error text is empty, and tests tell the two outcomes apart by ok.
  Outcome run(const std::vector<std::string>& argv) {
    events.clear();
    args.clear();
    StringWriter out, err;
    std::istringstream in;
    Streams io{out, err, in};
    Status status = execute(root, argv, io);
    return {status.has_value(), status ? "" : status.error().message, out.text(), err.text()};
  }

  // An empty list gives an empty string, which is how the tables below say that no step ran.
  // Otherwise {"x", "y"} gives "x,y".
  static std::string join(const std::vector<std::string>& words) {
    std::string s;
    for (const auto& w : words) s += (s.empty() ? "" : ",") + w;
    return s;
  }
};

TEST_F(CliCommand, ParsesFlagsAnywhere) {
  struct Case {
    std::vector<std::string> argv;
    std::string args;
    int64_t offset;
    bool json;
    std::string taskID;
  };
  // An offset of 1 is the flag's default, so those rows show that no word was taken for an offset.
  // A value may be the next word, follow '=', or be stuck to the shorthand: -o9 gives 9, and in
  // -o=+8 the '=' is dropped and the plus sign accepted, giving 8. A flag that needs a value takes
  // the next word whatever it looks like, so --task-id --json stores "--json" and leaves json
  // false.
  const Case cases[] = {
      {{"read", "file", "a.md", "--offset", "5"}, "a.md", 5, false, ""},
      {{"read", "file", "--offset", "5", "a.md"}, "a.md", 5, false, ""},
      {{"read", "--offset", "5", "file", "a.md"}, "a.md", 5, false, ""},
      {{"read", "file", "a.md", "--offset=7"}, "a.md", 7, false, ""},
      {{"read", "file", "a.md", "--offset", "-5"}, "a.md", -5, false, ""},
      {{"read", "file", "a.md", "--offset=-5"}, "a.md", -5, false, ""},
      {{"read", "file", "-o", "-3", "a.md"}, "a.md", -3, false, ""},
      {{"read", "file", "-o9", "a.md"}, "a.md", 9, false, ""},
      {{"read", "file", "-o=+8", "a.md"}, "a.md", 8, false, ""},
      {{"read", "file", "a.md", "--offset", "007"}, "a.md", 7, false, ""},
      // Persistent flags of the root before, between and after the command words.
      {{"--json", "read", "file", "a.md"}, "a.md", 1, true, ""},
      {{"read", "--json", "file", "a.md"}, "a.md", 1, true, ""},
      {{"read", "file", "a.md", "--json"}, "a.md", 1, true, ""},
      {{"--task-id", "t1", "read", "file", "a.md"}, "a.md", 1, false, "t1"},
      {{"--task-id=", "read", "file", "a.md"}, "a.md", 1, false, ""},
      {{"read", "file", "a.md", "--task-id", "--json"}, "a.md", 1, false, "--json"},
      // "--" ends the flags: what follows is positional even when it looks like a flag.
      {{"read", "file", "--", "--offset"}, "--offset", 1, false, ""},
      {{"read", "file", "-"}, "-", 1, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(join(c.argv));
    Outcome r = run(c.argv);
    ASSERT_TRUE(r.ok) << r.err;
    // The order of the steps is the same wherever the flags stand: the root's pre-run, then the
    // one of read file, then its run.
    EXPECT_EQ(join(events), "root-pre,file-pre,file");
    EXPECT_EQ(join(args), c.args);
    EXPECT_EQ(offset, c.offset);
    EXPECT_EQ(json, c.json);
    EXPECT_EQ(taskID, c.taskID);
  }
}

TEST_F(CliCommand, BooleanForms) {
  struct Case {
    std::vector<std::string> argv;
    std::string args;
    bool yes;
    bool dryRun;
  };
  // In a shorthand group each boolean letter counts by itself: -yd sets yes and dryRun, and so
  // does -dy. A value after '=' also works on a shorthand, so -y=false leaves yes false.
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
    EXPECT_EQ(join(args), c.args);
    EXPECT_EQ(yes, c.yes);
    EXPECT_EQ(dryRun, c.dryRun);
  }
}

TEST_F(CliCommand, NumberFlagValues) {
  struct Case {
    std::string value;
    double mtime;
  };
  // The values can be compared exactly because each has an exact double form. The hexadecimal one
  // is 1 times 2 to the power 4, which is 16.
  const Case cases[] = {{"1.5", 1.5}, {"-2", -2},    {"1e3", 1000},
                        {".5", 0.5},  {"0x1p4", 16}, {"+Inf", HUGE_VAL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ASSERT_TRUE(run({"read", "file", "a", "--mtime", c.value}).ok);
    EXPECT_EQ(mtime, c.mtime);
  }
  // The smallest int64 has a magnitude one above the largest positive one, so a parser that read
  // the digits as a positive int64 and then negated them would overflow here.
  ASSERT_TRUE(run({"read", "file", "a", "--limit", "-9223372036854775808"}).ok);
  EXPECT_EQ(limit, INT64_MIN);
}

TEST_F(CliCommand, FlagErrors) {
  struct Case {
    std::vector<std::string> argv;
    std::string message;
    // The command whose usage follows the message. It is the one the words lead to, not the root.
    const Command* command;
  };
  // Shorthands are read letter by letter: in -yx the y is accepted first, so the message quotes
  // only the rest, -x. A flag at the end of the words lacks an argument, whereas --offset= has an
  // empty one that then fails to parse. Integers are decimal, so 0x10 is refused although --mtime
  // takes hexadecimal. The twenty nines exceed the int64 maximum of about 9.2e18, which is
  // reported as out of range and not as bad syntax.
  const Case cases[] = {
      {{"read", "file", "a", "--bogus"}, "unknown flag: --bogus", &readFile},
      {{"read", "file", "a", "--bogus=1"}, "unknown flag: --bogus", &readFile},
      {{"read", "file", "a", "-x"}, "unknown shorthand flag: 'x' in -x", &readFile},
      {{"delete", "-yx", "a"}, "unknown shorthand flag: 'x' in -x", &del},
      {{"read", "file", "a", "--offset"}, "flag needs an argument: --offset", &readFile},
      {{"read", "file", "a", "-o"}, "flag needs an argument: 'o' in -o", &readFile},
      {{"read", "file", "a", "---x"}, "bad flag syntax: ---x", &readFile},
      {{"read", "file", "a", "--offset", "abc"},
       R"(invalid argument "abc" for "-o, --offset" flag: strconv.ParseInt: parsing "abc": invalid syntax)",
       &readFile},
      {{"read", "file", "a", "--offset="},
       R"(invalid argument "" for "-o, --offset" flag: strconv.ParseInt: parsing "": invalid syntax)",
       &readFile},
      {{"read", "file", "a", "--limit", "5x"},
       R"(invalid argument "5x" for "--limit" flag: strconv.ParseInt: parsing "5x": invalid syntax)",
       &readFile},
      {{"read", "file", "a", "--limit", "0x10"},
       R"(invalid argument "0x10" for "--limit" flag: strconv.ParseInt: parsing "0x10": invalid syntax)",
       &readFile},
      {{"read", "file", "a", "--limit=99999999999999999999"},
       R"(invalid argument "99999999999999999999" for "--limit" flag: strconv.ParseInt: parsing "99999999999999999999": value out of range)",
       &readFile},
      {{"read", "file", "a", "--mtime", "1.5x"},
       R"(invalid argument "1.5x" for "--mtime" flag: strconv.ParseFloat: parsing "1.5x": invalid syntax)",
       &readFile},
      {{"read", "file", "a", "--mtime", " 1"},
       R"(invalid argument " 1" for "--mtime" flag: strconv.ParseFloat: parsing " 1": invalid syntax)",
       &readFile},
      {{"read", "file", "a", "--mtime", "1e999"},
       R"(invalid argument "1e999" for "--mtime" flag: strconv.ParseFloat: parsing "1e999": value out of range)",
       &readFile},
      {{"delete", "a", "--yes=maybe"},
       R"(invalid argument "maybe" for "-y, --yes" flag: strconv.ParseBool: parsing "maybe": invalid syntax)",
       &del},
      // --version belongs to the root alone.
      {{"read", "file", "a", "--version"}, "unknown flag: --version", &readFile},
      {{"read", "file", "a", "-v"}, "unknown shorthand flag: 'v' in -v", &readFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(join(c.argv));
    Outcome r = run(c.argv);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, c.message);
    EXPECT_EQ(r.err, "Error: " + c.message + "\n" + c.command->usageText() + "\n");
    EXPECT_EQ(r.out, "");
    // Flags are parsed before any step, so a bad flag must leave no trace of a pre-run.
    EXPECT_TRUE(events.empty());
  }
}

TEST_F(CliCommand, ArgumentRulesAreCheckedBeforePreRun) {
  struct Case {
    std::vector<std::string> argv;
    std::string message;
    const Command* command;
  };
  // Each kind of rule has its own wording: an exact count, a range, a minimum, and no arguments at
  // all. The last kind reports the extra word as an unknown command, as logout does with x.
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
  // The accepted side of the rules, with both ends of write file's range of one to two. The first
  // list spells out its type so that the element type of the braced range can be deduced; the bare
  // lists after it convert to that type.
  for (const std::vector<std::string>& ok : {std::vector<std::string>{"write", "file", "a"},
                                             {"write", "file", "a", "b"},
                                             {"list", "extra", "words"},
                                             {"secret", "anything"}}) {
    SCOPED_TRACE(join(ok));
    EXPECT_TRUE(run(ok).ok);
  }
}

TEST_F(CliCommand, OnlyTheNearestPersistentPreRunRuns) {
  struct Case {
    std::vector<std::string> argv;
    std::string events;
  };
  // The nearest persistent pre-run replaces those above it: login records login-pre without
  // root-pre, while logout falls back to the root's. file-pre appears next to root-pre because it
  // is not a persistent one and so replaces nothing.
  const Case cases[] = {
      {{"read", "file", "a"}, "root-pre,file-pre,file"},
      {{"login", "tok"}, "login-pre,login"},
      {{"list"}, "auth-pre,list"},
      {{"logout"}, "root-pre,logout"},
      // The built-in commands need nothing that the tree's own pre-runs prepare.
      {{"help"}, ""},
      {{"help", "read"}, ""},
      {{"completion", "bash"}, ""},
      {{"completion", "fish", "--no-descriptions"}, ""},
      // Help, version and groups without a subcommand run no step at all.
      {{"--help"}, ""},
      {{"read", "file", "a", "--help"}, ""},
      {{"help", "--help"}, ""},
      {{"completion", "bash", "-h"}, ""},
      {{"--version"}, ""},
      {{}, ""},
      {{"read"}, ""},
      {{"completion"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(join(c.argv));
    Outcome r = run(c.argv);
    // Success is expected in every row, also for an empty argv and for a group named without a
    // subcommand.
    EXPECT_TRUE(r.ok) << r.err;
    EXPECT_EQ(join(events), c.events);
  }
}

TEST_F(CliCommand, StepErrorIsPrintedWithUsage) {
  Outcome r = run({"fail"});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "boom: bad");
  EXPECT_EQ(join(events), "root-pre,fail");
  // The usage is written out in full here, while other tests compare with usageText(), so this one
  // pins the layout itself. The last blank line comes from the newline added after the usage text.
  EXPECT_EQ(r.err,
            "Error: boom: bad\n"
            "Usage:\n"
            "  vxt fail [flags]\n"
            "\n"
            "Flags:\n"
            "  -h, --help   help for fail\n"
            "\n"
            "Global Flags:\n"
            "      --base-url string   Base URL\n"
            "      --json              Output raw JSON\n"
            "      --task-id string    Task id\n"
            "\n");

  // The new pre-run fails and records nothing. Since events must stay empty, neither file-pre nor
  // the run of read file may follow a failed persistent pre-run.
  root.persistentPreRun = [](Invocation&) -> Status { return std::unexpected(Error{"pre failed"}); };
  r = run({"read", "file", "a"});
  EXPECT_EQ(r.error, "pre failed");
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(r.err, "Error: pre failed\n" + readFile.usageText() + "\n");
}

TEST_F(CliCommand, UnknownCommand) {
  struct Case {
    std::vector<std::string> argv;
    std::string err;
  };
  // A suggestion comes from a close spelling, such as raed for read, or from a prefix: log offers
  // both login and logout. Without one, the question goes and so does the blank line before it.
  // The closing hint names the deepest command that was found, so fiel points to vxt read. Unlike
  // a flag error, no usage text is printed.
  const Case cases[] = {
      {{"raed"},
       "Error: unknown command \"raed\" for \"vxt\"\n\nDid you mean this?\n\tread\n\nRun 'vxt --help' for "
       "usage.\n"},
      {{"--json", "log", "x"},
       "Error: unknown command \"log\" for \"vxt\"\n\nDid you mean this?\n\tlogin\n\tlogout\n\n"
       "Run 'vxt --help' for usage.\n"},
      // A prefix is suggested however far it is from the name.
      {{"comp"},
       "Error: unknown command \"comp\" for \"vxt\"\n\nDid you mean this?\n\tcompletion\n\nRun 'vxt --help' "
       "for usage.\n"},
      {{"zzz"}, "Error: unknown command \"zzz\" for \"vxt\"\nRun 'vxt --help' for usage.\n"},
      // Hidden commands are never suggested, and the help command neither.
      {{"secre"}, "Error: unknown command \"secre\" for \"vxt\"\nRun 'vxt --help' for usage.\n"},
      {{"hlp"}, "Error: unknown command \"hlp\" for \"vxt\"\nRun 'vxt --help' for usage.\n"},
      {{"read", "fiel", "x"},
       "Error: unknown command \"fiel\" for \"vxt read\"\n\nDid you mean this?\n\tfile\n\nRun 'vxt read "
       "--help' for usage.\n"},
      // The word is looked up before anything else: even --help does not hide it.
      {{"read", "nope", "--help"},
       "Error: unknown command \"nope\" for \"vxt read\"\nRun 'vxt read --help' for usage.\n"},
      {{"say\t\"hi\""},
       "Error: unknown command \"say\\t\\\"hi\\\"\" for \"vxt\"\nRun 'vxt --help' for usage.\n"},
      // Unassigned code points (U+0378) are escaped like any other non-printable one.
      {{"\xcd\xb8"}, "Error: unknown command \"\\u0378\" for \"vxt\"\nRun 'vxt --help' for usage.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(join(c.argv));
    Outcome r = run(c.argv);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(events.empty());
  }
}

TEST_F(CliCommand, RootHelp) {
  // Commands are sorted by name, with the built-in completion and help among the tree's own, and
  // the hidden secret is missing. Flags are sorted by long name, and descriptions line up behind
  // the longest entry of their section.
  const std::string help =
      "Test tool — reads things\n"
      "\n"
      "Usage:\n"
      "  vxt [command]\n"
      "\n"
      "Available Commands:\n"
      "  completion  Generate the autocompletion script for the specified shell\n"
      "  delete      Delete files\n"
      "  fail        Always fails\n"
      "  forget      Forget names\n"
      "  help        Help about any command\n"
      "  list        List spaces\n"
      "  login       Sign in\n"
      "  logout      Sign out\n"
      "  read        Read files\n"
      "  upload      Upload files\n"
      "  write       Write files\n"
      "\n"
      "Flags:\n"
      "      --base-url string   Base URL\n"
      "  -h, --help              help for vxt\n"
      "      --json              Output raw JSON\n"
      "      --task-id string    Task id\n"
      "  -v, --version           version for vxt\n"
      "\n"
      "Use \"vxt [command] --help\" for more information about a command.\n";
  // Five ways to ask for the same text. The last has a flag but no command word, which counts as
  // naming no command.
  for (const std::vector<std::string>& argv :
       {std::vector<std::string>{}, {"--help"}, {"-h"}, {"help"}, {"--json"}}) {
    SCOPED_TRACE(join(argv));
    Outcome r = run(argv);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.out, help);
    // Help is the requested output, so it goes to the output stream even when it is shown for want
    // of a command.
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(CliCommand, CommandHelp) {
  struct Case {
    std::vector<std::string> argv;
    std::string out;
  };
  // Lines that begin with a dot or a quote, or hold a backslash, must come out unchanged. After
  // each flag stands a word for its value, which booleans lack. Defaults are shown for limit, mode
  // and offset, the string one in quotes.
  const std::string readFileHelp =
      "Read a file.\n"
      "\n"
      "Modes:\n"
      "  text  → paged\n"
      "  raw   → whole\n"
      ".starts with a dot\n"
      "'starts with a quote\n"
      "back\\slash\n"
      "\n"
      "Usage:\n"
      "  vxt read file <path> [flags]\n"
      "\n"
      "Flags:\n"
      "  -a, --all              Read all\n"
      "  -h, --help             help for file\n"
      "  -k, --kind string      Kind\n"
      "      --limit int        Line limit (default 500)\n"
      "      --mode string      Read mode (default \"text\")\n"
      "      --mtime float      Cached mtime\n"
      "  -o, --offset int       Line offset (default 1)\n"
      "      --pages range      Pages to read, e.g. range\n"
      "      --where string     A folder elsewhere\n"
      "      --workdir string   Working folder: it's \"here\"\n"
      "  -y, --yes              Confirm\n"
      "\n"
      "Global Flags:\n"
      "      --base-url string   Base URL\n"
      "      --json              Output raw JSON\n"
      "      --task-id string    Task id\n";
  // A group lists its subcommands and ends with the hint to ask for their help. Its usage line
  // says [command] where a runnable command shows its arguments and [flags].
  const std::string readHelp =
      "Read files\n"
      "\n"
      "Usage:\n"
      "  vxt read [command]\n"
      "\n"
      "Available Commands:\n"
      "  file        Read a file\n"
      "  raw         Read whole\n"
      "\n"
      "Flags:\n"
      "  -h, --help   help for read\n"
      "\n"
      "Global Flags:\n"
      "      --base-url string   Base URL\n"
      "      --json              Output raw JSON\n"
      "      --task-id string    Task id\n"
      "\n"
      "Use \"vxt read [command] --help\" for more information about a command.\n";
  // The local --base-url takes the place of the global one.
  const std::string loginHelp =
      "Sign in\n"
      "\n"
      "Usage:\n"
      "  vxt login <token> [flags]\n"
      "\n"
      "Flags:\n"
      "      --base-url string   Sign-in URL\n"
      "  -h, --help              help for login\n"
      "\n"
      "Global Flags:\n"
      "      --json             Output raw JSON\n"
      "      --task-id string   Task id\n";
  // Help comes before the argument rules: the second row gives two arguments to a command that
  // accepts one, and still gets the help text. In the last row the flag stands before login, yet
  // the help is that of login.
  const Case cases[] = {
      {{"read", "file", "--help"}, readFileHelp},
      {{"read", "file", "a", "b", "-h", "--offset", "3"}, readFileHelp},
      {{"help", "read", "file"}, readFileHelp},
      {{"read"}, readHelp},
      {{"read", "-h"}, readHelp},
      {{"help", "read"}, readHelp},
      {{"login", "--help"}, loginHelp},
      {{"--base-url", "u", "login", "-h"}, loginHelp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(join(c.argv));
    Outcome r = run(c.argv);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(CliCommand, BuiltInCommandTexts) {
  Outcome r = run({"completion", "--help"});
  EXPECT_EQ(r.out,
            "Generate the autocompletion script for vxt for the specified shell.\n"
            "See each sub-command's help for details on how to use the generated script.\n"
            "\n"
            "Usage:\n"
            "  vxt completion [command]\n"
            "\n"
            "Available Commands:\n"
            "  bash        Generate the autocompletion script for bash\n"
            "  fish        Generate the autocompletion script for fish\n"
            "  powershell  Generate the autocompletion script for powershell\n"
            "  zsh         Generate the autocompletion script for zsh\n"
            "\n"
            "Flags:\n"
            "  -h, --help   help for completion\n"
            "\n"
            "Global Flags:\n"
            "      --base-url string   Base URL\n"
            "      --json              Output raw JSON\n"
            "      --task-id string    Task id\n"
            "\n"
            "Use \"vxt completion [command] --help\" for more information about a command.\n");

  // The root's name is set late (from the program name), and the texts follow it.
  root.use = "vx-hermes";
  // Asking for help about help shows the long text of that built-in command, which contains the
  // root's name twice over: in the prose and in the usage line.
  r = run({"help", "help"});
  // Only the text above the usage section is compared. If that heading were missing, find would
  // give npos, substr would return the whole output, and the comparison would fail.
  EXPECT_EQ(r.out.substr(0, r.out.find("\n\nUsage:")),
            "Help provides help for any command in the application.\n"
            "Simply type vx-hermes help [path to command] for full details.");
  EXPECT_NE(r.out.find("  vx-hermes help [command] [flags]\n"), std::string::npos) << r.out;
  r = run({"completion", "zsh", "--help"});
  EXPECT_NE(r.out.find("\n\tvx-hermes completion zsh > \"${fpath[1]}/_vx-hermes\"\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Usage:\n  vx-hermes completion zsh\n\nFlags:\n"
                       "  -h, --help              help for zsh\n"
                       "      --no-descriptions   disable completion descriptions\n"),
            std::string::npos)
      << r.out;

  r = run({"completion", "fish"});
  // The command must print exactly what completionScript returns for the same tree. The last
  // argument turns descriptions on, and --no-descriptions is what makes it false.
  EXPECT_EQ(r.out, completionScript(root, CompletionShell::Fish, true));
  r = run({"completion", "fish", "--no-descriptions"});
  EXPECT_EQ(r.out, completionScript(root, CompletionShell::Fish, false));
  // In fish's complete command, -d introduces a description, so none may be left in this script.
  EXPECT_EQ(r.out.find(" -d "), std::string::npos);
}

TEST_F(CliCommand, HelpForUnknownTopic) {
  // An unknown topic is not a failure: the status is good, and the message goes to the error
  // stream without an "Error:" prefix. It lists all the words asked for, including the valid read,
  // and is followed by the root's usage, not that of read.
  Outcome r = run({"help", "read", "nope"});
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Unknown help topic [`read` `nope`]\n" + root.usageText());
  // Words are normally set in backquotes. One that holds a backquote itself is put in double
  // quotes instead.
  r = run({"help", "a`b"});
  EXPECT_EQ(r.err, "Unknown help topic [\"a`b\"]\n" + root.usageText());
}

TEST_F(CliCommand, Version) {
  for (const std::vector<std::string>& argv :
       {std::vector<std::string>{"--version"}, {"-v"}, {"--json", "-v"}, {"--version=true"}}) {
    SCOPED_TRACE(join(argv));
    Outcome r = run(argv);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.out, "vxt version 1.2.3\n");
    EXPECT_TRUE(events.empty());
  }
  // The name in the version line is taken from use when the command runs, so a later change shows
  // up in it.
  root.use = "vx-codex";
  EXPECT_EQ(run({"-v"}).out, "vx-codex version 1.2.3\n");
  // Without a version the root has no such flag.
  root.version = "";
  Outcome r = run({"--version"});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "unknown flag: --version");
  EXPECT_EQ(root.usageText().find("--version"), std::string::npos);
}

TEST_F(CliCommand, InheritedShorthandTakesItsValue) {
  // The flag keeps this address and each run writes through it, so the variable has to outlive all
  // the runs below.
  std::string space;
  root.persistentFlags().addString("space", &space, "", "Space", 's');
  // The flag is defined on the root but used with read file, in the three shorthand spellings.
  // Each gives x, and args being just "a" shows that the value was not also counted as an
  // argument.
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
  // In the second row the flag stands before the command word, where only the root's flag seems to
  // be in reach. It still has to end up in login's variable, so flags are matched against the
  // command that was found, not against their position.
  for (const std::vector<std::string>& argv :
       {std::vector<std::string>{"login", "tok", "--base-url", "http://l"},
        {"--base-url", "http://l", "login", "tok"},
        {"login", "--base-url=http://l", "tok"}}) {
    SCOPED_TRACE(join(argv));
    Outcome r = run(argv);
    ASSERT_TRUE(r.ok) << r.err;
    EXPECT_EQ(loginBaseURL, "http://l");
    EXPECT_EQ(baseURL, "");
    EXPECT_TRUE(login.flagChanged("base-url"));
    // The two flags share a name but keep separate marks, so setting login's must not make the
    // root's look given.
    EXPECT_FALSE(root.flagChanged("base-url"));
  }
  // logout has no flag of this name, so the value goes to the root's variable.
  ASSERT_TRUE(run({"logout", "--base-url", "http://g"}).ok);
  EXPECT_EQ(baseURL, "http://g");
  EXPECT_EQ(loginBaseURL, "");
  // flagChanged on a command answers for inherited flags too.
  EXPECT_TRUE(logout.flagChanged("base-url"));
}

TEST_F(CliCommand, FlagsAreResetBeforeEveryParse) {
  ASSERT_TRUE(
      run({"--json", "--task-id", "t", "read", "file", "a", "--offset", "9", "--mtime", "0", "--mode", "x"})
          .ok);
  EXPECT_TRUE(json);
  EXPECT_EQ(offset, 9);
  EXPECT_EQ(mode, "x");
  EXPECT_TRUE(mtimeChanged);  // given, although equal to the default
  EXPECT_TRUE(readFile.flagChanged("json"));
  EXPECT_TRUE(readFile.flagChanged("offset"));

  // The same tree runs again with no flags, so every value set by the first run has to fall back
  // to its default: offset from 9 to 1, mode from x to text.
  ASSERT_TRUE(run({"read", "file", "b"}).ok);
  EXPECT_FALSE(json);
  EXPECT_EQ(taskID, "");
  EXPECT_EQ(offset, 1);
  EXPECT_EQ(limit, 500);
  EXPECT_EQ(mode, "text");
  EXPECT_FALSE(mtimeChanged);
  EXPECT_FALSE(readFile.flagChanged("json"));
  EXPECT_FALSE(readFile.flagChanged("offset"));
  // A name that no flag has is answered with false, not with a failure.
  EXPECT_FALSE(readFile.flagChanged("no-such-flag"));

  // A failed parse leaves nothing behind for the next one either.
  EXPECT_FALSE(run({"read", "file", "c", "--offset", "4", "--bogus"}).ok);
  // The failed run had read --offset 4 before it stopped at --bogus, so without a reset the offset
  // could still be 4 here.
  ASSERT_TRUE(run({"read", "file", "c"}).ok);
  EXPECT_EQ(offset, 1);
}

TEST_F(CliCommand, SharedVariableTakesTheChosenCommandsDefault) {
  // Both leaves bind `limit`; read file's default is 500, read raw's 20.
  readRaw.flags().addInt("limit", &limit, 20, "Line limit");
  // Adding the flag has just stored 20 in limit, so getting 500 here means that the default of the
  // chosen command was written during the parse. Going back to read file at the end shows that the
  // result depends on the command and not on the order in which flags were added or commands were
  // run.
  ASSERT_TRUE(run({"read", "file", "a"}).ok);
  EXPECT_EQ(limit, 500);
  ASSERT_TRUE(run({"read", "raw", "a"}).ok);
  EXPECT_EQ(limit, 20);
  ASSERT_TRUE(run({"read", "file", "a"}).ok);
  EXPECT_EQ(limit, 500);
}

TEST_F(CliCommand, HiddenCommandsAreLeftOutOfHelp) {
  EXPECT_EQ(root.helpText().find("secret"), std::string::npos);
  // Hidden affects listings only: the command still runs with the root's pre-run, and its own help
  // can be asked for by name.
  Outcome r = run({"secret"});
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(join(events), "root-pre,secret");
  EXPECT_NE(run({"secret", "--help"}).out.find("Usage:\n  vxt secret [flags]\n"), std::string::npos);
  // Nor does a long hidden name widen the column of the listed ones.
  const std::string before = root.helpText();
  // The tree takes ownership and hands back a reference, through which the command is filled in
  // afterwards. Its name has 23 characters against the 10 of completion, so the descriptions would
  // move right if hidden names counted towards the column width.
  Command& longName = root.addOwnedCommand(std::make_unique<Command>());
  longName.use = "hidden-with-a-long-name";
  longName.hidden = true;
  longName.run = record("long");
  EXPECT_EQ(root.helpText(), before);
}

TEST_F(CliCommand, BoundVariablesHoldDefaultsBeforeAnyParse) {
  // This command stands alone and is never executed, so whatever the variables hold afterwards was
  // written by the add calls. Each starts with a value other than its default, or the checks would
  // prove nothing.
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
  // The flags have no description, so the default directly follows the column gap. A boolean shows
  // no type word, but its place is still padded to line up with the others.
  EXPECT_NE(c.usageText().find("      --b           (default true)\n"), std::string::npos) << c.usageText();
  EXPECT_NE(c.usageText().find("      --d float     (default 0.25)\n"), std::string::npos) << c.usageText();
}

}  // namespace
}  // namespace vx::cli

namespace vx::cli {
namespace {

// The one reading of flag words: where each flag and its value stand, what is positional, and how
// a lenient scan reads past what a strict one stops at.
TEST_F(CliCommand, ScanFlagsLocatesFlagsValuesAndArguments) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
    Leniency leniency;
    std::vector<std::string> flags;  // "name=value" for each flag found, "?" for a name no flag has
    // Indices into words, not the words themselves.
    std::vector<size_t> positional;
    std::string error;
  };
  // In Forms, -ao7 gives two uses, all=true and then offset=7, and a flag given twice is listed
  // twice. In DoubleDash the "--" at index 1 is neither a flag nor positional, so the arguments
  // are 2 and 3. LenientReadsOn lists --force, then z and x of -zx as unknown names, and keeps the
  // x at index 3 as positional. Its last --offset has no value and is not listed, and the error
  // stays the first one met.
  const Case cases[] = {
      {"Forms",
       {"a", "--offset", "5", "--mode=raw", "-ao7", "b", "-o=9", "--all"},
       Leniency::Strict,
       {"offset=5", "mode=raw", "all=true", "offset=7", "offset=9", "all=true"},
       {0, 5},
       ""},
      {"DoubleDash", {"--all", "--", "--offset", "-a"}, Leniency::Strict, {"all=true"}, {2, 3}, ""},
      {"StrictStopsAtUnknown", {"--force", "--all", "x"}, Leniency::Strict, {}, {}, "unknown flag: --force"},
      {"LenientReadsOn",
       {"--force", "--all", "-zx", "x", "--offset"},
       Leniency::Lenient,
       {"?=true", "all=true", "?=true", "?=true"},
       {3},
       "unknown flag: --force"},
      {"MissingValue", {"x", "-o"}, Leniency::Strict, {}, {0}, "flag needs an argument: 'o' in -o"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FlagScan scan = scanFlags(readFile, c.words, c.leniency);
    std::vector<std::string> flags;
    for (const FlagUse& use : scan.flags) {
      // A null flag marks a name that no flag has. flagValue gets the same words that were
      // scanned, and a bare boolean reads as "true".
      flags.push_back((use.flag ? use.flag->name : "?") + "=" + std::string(flagValue(use, c.words)));
    }
    EXPECT_EQ(flags, c.flags);
    EXPECT_EQ(scan.positional, c.positional);
    EXPECT_EQ(scan.error ? scan.error->message : "", c.error);
  }
}

}  // namespace
}  // namespace vx::cli
