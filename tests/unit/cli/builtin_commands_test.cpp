// Tests of the parser's own commands: help's and completion's texts.
#include "cli/command.h"

#include <gtest/gtest.h>

#include "cli/completion.h"
#include "tree_run.h"

namespace vx::cli {
namespace {

using CliBuiltinCommands = TreeRun;

TEST_F(CliBuiltinCommands, BuiltInCommandTexts) {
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
  r = run({"help", "help"});
  // Only the description is compared. Without a usage heading, `find` gives npos and `substr`
  // keeps the whole text, so the check still fails and prints it.
  EXPECT_EQ(r.out.substr(0, r.out.find("\n\nUsage:")),
            "Help provides help for any command in the application.\n"
            "Simply type vx-hermes help [path to command] for full details.");
  EXPECT_NE(r.out.find("  vx-hermes help [command] [flags]\n"), std::string::npos) << r.out;
  r = run({"completion", "zsh", "--help"});
  EXPECT_NE(r.out.find("\n\tvx-hermes completion zsh > \"${fpath[1]}/_vx-hermes\"\n"), std::string::npos)
      << r.out;
  // The longest flag sets the column: `--help` is padded by 14 spaces here to line up with
  // `--no-descriptions`, against 3 in the text for `completion` above.
  EXPECT_NE(r.out.find("Usage:\n  vx-hermes completion zsh\n\nFlags:\n"
                       "  -h, --help              help for zsh\n"
                       "      --no-descriptions   disable completion descriptions\n"),
            std::string::npos)
      << r.out;

  // The root still carries the new name, so the command and the direct call must both build the
  // script from the tree as it stands now.
  r = run({"completion", "fish"});
  EXPECT_EQ(r.out, completionScript(root, CompletionShell::Fish, true));
  r = run({"completion", "fish", "--no-descriptions"});
  EXPECT_EQ(r.out, completionScript(root, CompletionShell::Fish, false));
  // Equality alone would also hold if the generator ignored its last argument, so the text itself
  // is searched for fish's description option.
  EXPECT_EQ(r.out.find(" -d "), std::string::npos);
}

TEST_F(CliBuiltinCommands, HelpForUnknownTopic) {
  // `read` exists but `nope` does not: the message quotes the whole path asked for, the usage is
  // the root's, and the run still counts as a success with nothing on standard output.
  Outcome r = run({"help", "read", "nope"});
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Unknown help topic [`read` `nope`]\n" + root.usageText());
  // A word holding a backquote cannot stand between backquotes, so it is put in double quotes.
  r = run({"help", "a`b"});
  EXPECT_EQ(r.err, "Unknown help topic [\"a`b\"]\n" + root.usageText());
}

}  // namespace
}  // namespace vx::cli
