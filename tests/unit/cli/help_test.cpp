// Tests of help and usage texts generated from the command tree.
#include "cli/command.h"

#include <memory>

#include <gtest/gtest.h>

#include "tree_run.h"

namespace vx::cli {
namespace {

using CliHelp = TreeRun;

TEST_F(CliHelp, RootHelp) {
  // Commands and flags are sorted by name, with the built-in completion, help and version placed
  // among the tree's own. The root has no "Global Flags" section: its persistent flags are listed
  // as its own. Defaults that are empty or false are not shown.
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
  // A line with flags but no command, such as "--json", also shows the root's help. Asked for or
  // not, help goes to out and err stays empty.
  for (const std::vector<std::string>& argv :
       {std::vector<std::string>{}, {"--help"}, {"-h"}, {"help"}, {"--json"}}) {
    SCOPED_TRACE(join(argv));
    Outcome r = run(argv);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.out, help);
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(CliHelp, CommandHelp) {
  struct Case {
    std::vector<std::string> argv;
    std::string out;
  };
  // The long description is kept line by line, including indentation and leading dots or quotes.
  // Defaults appear only when they are not zero or empty: limit shows 500 while mtime shows none,
  // and the string "text" is quoted where numbers are not. The pages flag shows "range" in the
  // place where other flags show their type.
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
  // A group's usage line ends in "[command]" and its help closes with the hint line, which a
  // leaf's help lacks. The name column stays 12 characters wide, as in the root's help, although
  // the longest name here has 4.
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
  // "--offset 3" beside -h must not alter the text: it still shows the declared default of 1.
  // "help read", "read -h" and a bare "read" give the same page. In login's help each flag section
  // has its own column width: without --base-url, the widest global flag is "--task-id string"
  // with 16 characters, so the descriptions there start one column earlier than under read.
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

// Hidden affects listings alone: the command can still be run by name, with the root's pre-run as
// usual, and has a help page of its own.
TEST_F(CliHelp, HiddenCommandsAreLeftOutOfHelp) {
  EXPECT_EQ(root.helpText().find("secret"), std::string::npos);
  Outcome r = run({"secret"});
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(join(events), "root-pre,secret");
  EXPECT_NE(run({"secret", "--help"}).out.find("Usage:\n  vxt secret [flags]\n"), std::string::npos);
  // Nor does a long hidden name widen the column of the listed ones.
  const std::string before = root.helpText();
  // The tree takes ownership and returns a reference, so the command can be filled in after it was
  // added. The texts are built when asked for and see these later changes.
  Command& longName = root.addOwnedCommand(std::make_unique<Command>());
  longName.use = "hidden-with-a-long-name";
  longName.hidden = true;
  longName.run = record("long");
  // The hidden name has 23 characters against 10 for "completion", so counting it would push the
  // descriptions to the right and change the text.
  EXPECT_EQ(root.helpText(), before);
}

}  // namespace
}  // namespace vx::cli
