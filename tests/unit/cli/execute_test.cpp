// Tests of running a command line: finding the command, reading its flag words, calling its steps
// in order, and the errors of each.
#include "cli/command.h"

#include <gtest/gtest.h>

#include "tree_run.h"

namespace vx::cli {
namespace {

using CliExecute = TreeRun;

// Wherever the flag words stand, the same leaf must be chosen and the same steps run. Offset
// defaults to 1, so rows that do not give it expect 1 rather than 0.
TEST_F(CliExecute, ParsesFlagsAnywhere) {
  struct Case {
    std::vector<std::string> argv;
    std::string args;
    int64_t offset;
    bool json;
    std::string taskID;
  };
  // A flag that needs a value takes the next word whatever it looks like: "--offset -5" gives -5,
  // and "--task-id --json" stores "--json" as the id while json stays false. In "-o=+8" the "=" is
  // dropped and the plus sign accepted, giving 8; "007" is read as decimal 7.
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
    // The order is fixed: the root's persistent pre-run, then the leaf's own pre-run, then the
    // leaf itself.
    EXPECT_EQ(join(events), "root-pre,file-pre,file");
    EXPECT_EQ(join(args), c.args);
    EXPECT_EQ(offset, c.offset);
    EXPECT_EQ(json, c.json);
    EXPECT_EQ(taskID, c.taskID);
  }
}

TEST_F(CliExecute, FlagErrors) {
  struct Case {
    std::vector<std::string> argv;
    std::string message;
    // The command whose usage must follow the message. It points into the fixture's tree, which
    // outlives the table.
    const Command* command;
  };
  // In a group of shorthands the message quotes what is still unread: "-yx" reads y first, then
  // reports 'x' in -x. Integers are decimal, so 0x10 is a syntax error, while twenty nines are
  // well formed but exceed int64_t and are reported as out of range. 1e999 is likewise well formed
  // but too large for a double. An unknown "--bogus=1" is named without its value.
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
    // The usage text already ends in a line break, so the one added here leaves an empty line at
    // the end. The text is that of the command found, not of the root.
    EXPECT_EQ(r.err, "Error: " + c.message + "\n" + c.command->usageText() + "\n");
    EXPECT_EQ(r.out, "");
    // run empties events first, so an empty list shows that the error came before any pre-run was
    // called.
    EXPECT_TRUE(events.empty());
  }
}

// The search for a persistent pre-run goes from the chosen command up towards the root and stops
// at the first one found. A command that defines its own therefore replaces the root's instead of
// adding to it.
TEST_F(CliExecute, OnlyTheNearestPersistentPreRunRuns) {
  struct Case {
    std::vector<std::string> argv;
    std::string events;
  };
  // login and list stop at login-pre and auth-pre, so root-pre is absent from both. logout has
  // none nearer and falls back to the root's. For read file both root-pre and file-pre appear,
  // because file-pre is not a persistent step and so does not take the root's place.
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
    // Showing help counts as success, also for an empty command line and for a group named without
    // a subcommand.
    EXPECT_TRUE(r.ok) << r.err;
    EXPECT_EQ(join(events), c.events);
  }
}

// A failing step is reported like a flag error: message, usage of the chosen command, empty line.
// The difference is that steps have already run by then.
TEST_F(CliExecute, StepErrorIsPrintedWithUsage) {
  Outcome r = run({"fail"});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "boom: bad");
  EXPECT_EQ(join(events), "root-pre,fail");
  // Usage printed with an error starts at "Usage:" and leaves out the description that help puts
  // first. The last "\n" is the empty line after it.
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

  // The replacement changes just this test's tree, since googletest builds a new fixture for each
  // test. It records nothing, so events stays empty only if its error also keeps file-pre and file
  // from running.
  root.persistentPreRun = [](Invocation&) -> Status { return std::unexpected(Error{"pre failed"}); };
  r = run({"read", "file", "a"});
  EXPECT_EQ(r.error, "pre failed");
  EXPECT_TRUE(events.empty());
  // The root's step failed, but the usage shown is that of read file, the command the user asked
  // for.
  EXPECT_EQ(r.err, "Error: pre failed\n" + readFile.usageText() + "\n");
}

// An unknown command gets a one-line hint to --help in place of the full usage text, and names the
// group in which the lookup failed: "vxt" for a first word, "vxt read" for a word below read.
TEST_F(CliExecute, UnknownCommand) {
  struct Case {
    std::vector<std::string> argv;
    std::string err;
  };
  // Suggestions come from small misspellings, such as "raed" for read, and from prefixes: "log"
  // matches both login and logout, listed in that order. With nothing to suggest, the whole block
  // goes, including its empty line, as for "zzz". The unknown word is printed quoted and escaped,
  // so a tab appears as \t and a double quote as \".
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
    // The lookup fails before any step is called, so nothing may be recorded.
    EXPECT_TRUE(events.empty());
  }
}

// --version is a boolean flag, so "--version=true" works too, and it may follow other root flags.
// It prints to out and ends the run before the steps.
TEST_F(CliExecute, Version) {
  for (const std::vector<std::string>& argv :
       {std::vector<std::string>{"--version"}, {"-v"}, {"--json", "-v"}, {"--version=true"}}) {
    SCOPED_TRACE(join(argv));
    Outcome r = run(argv);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.out, "vxt version 1.2.3\n");
    EXPECT_TRUE(events.empty());
  }
  // The printed name follows root.use as it is at the time of the run, so a program may be renamed
  // after its tree has already been run.
  root.use = "vx-codex";
  EXPECT_EQ(run({"-v"}).out, "vx-codex version 1.2.3\n");
  // Without a version the root has no such flag.
  root.version = "";
  // The earlier runs in this test had the flag, so clearing version must take it away again, not
  // merely keep it from being added to a new tree.
  Outcome r = run({"--version"});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "unknown flag: --version");
  // The usage text must agree with the parser and no longer list the flag.
  EXPECT_EQ(root.usageText().find("--version"), std::string::npos);
}

// The one reading of flag words: where each flag and its value stand, what is positional, and how
// a lenient scan reads past what a strict one stops at.
TEST_F(CliExecute, ScanFlagsLocatesFlagsValuesAndArguments) {
  // These cases call scanFlags directly, without running a command, so the position of each word
  // and the partial result after an error can be checked.
  struct Case {
    const char* name;
    std::vector<std::string> words;
    Leniency leniency;
    std::vector<std::string> flags;  // "name=value" for each flag found, "?" for a name no flag has
    // Indexes into words, not the words themselves. In "Forms", 0 is "a" and 5 is "b"; the "5" at
    // index 2 is missing because it is the value of --offset.
    std::vector<size_t> positional;
    std::string error;
  };
  // One word can give several flags: "-ao7" yields all=true, then offset=7. The "--" itself is not
  // positional, just what follows it. A strict scan keeps what it read before the error, so
  // "MissingValue" still has index 0. A lenient one goes on but keeps the first error: --force
  // takes no value from the next word, z and x each count as an unknown flag, and the final
  // --offset, which lacks its value, gives no entry and does not replace the error.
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
      // A null flag marks a name that no flag has. flagValue must get the same words that were
      // scanned, because the use refers to its value's place in them.
      flags.push_back((use.flag ? use.flag->name : "?") + "=" + std::string(flagValue(use, c.words)));
    }
    EXPECT_EQ(flags, c.flags);
    EXPECT_EQ(scan.positional, c.positional);
    // No error compares as empty text, so the table can use "" for success.
    EXPECT_EQ(scan.error ? scan.error->message : "", c.error);
  }
}

}  // namespace
}  // namespace vx::cli
