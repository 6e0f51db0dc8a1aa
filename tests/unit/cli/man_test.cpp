// Tests of the manual page writer: the roff it writes for awkward text, and the page as man(1)
// shows it, which must come with no warning from groff.
#include "cli/man.h"

#include <gtest/gtest.h>

#include "run_vx.h"

namespace vx::cli {
namespace {

// A group with two leaves, a leaf with every kind of flag, a hidden command and the built-ins.
struct ManTree {
  Command root, read, readFile, readRaw, secret;
  std::string taskID, pages;
  int64_t offset = 0;
  bool yes = false;

  ManTree() {
    Step none = [](Invocation&) -> Status { return {}; };
    root.use = "tool";
    root.shortHelp = "Test tool — reads things";
    root.version = "1.0";
    root.persistentFlags().addString("task-id", &taskID, "", "Task id (or set TOOL_TASK)");
    read.use = "read";
    read.shortHelp = "Read files";
    readFile.use = "file <path>";
    readFile.shortHelp = "Read a file";
    readFile.longHelp =
        "Read a file.\n\n"
        "Modes:\n"
        "  text  → paged\n"
        "  raw   → whole\n"
        ".starts with a dot\n"
        "'starts with a quote\n"
        "back\\slash";
    readFile.args = exactArgs(1);
    readFile.run = none;
    readFile.flags().addInt("offset", &offset, 1, "Start line", 'o');
    readFile.flags().addString("pages", &pages, "", "Pages to read, e.g. `range`");
    readFile.flags().addBool("yes", &yes, false, "Confirm", 'y');
    readRaw.use = "raw <\"path\">";
    readRaw.shortHelp = "Read a whole file";
    readRaw.run = none;
    secret.use = "secret";
    secret.shortHelp = "Secret";
    secret.hidden = true;
    secret.run = none;
    root.addCommand(read);
    read.addCommand(readFile);
    read.addCommand(readRaw);
    root.addCommand(secret);
    addDefaultCommands(root);
  }
};

const ManPageInfo kInfo{
    .section = 1,
    .date = "2025-01-02",
    .source = "tool 1.0",
    .manual = "User Commands",
    .description = "tool reads things.\n\nSecond paragraph.",
    .sections = {{"ENVIRONMENT", "", {{"TOOL_TASK", "The task id."}}},
                 {"EXIT STATUS", "Statuses:", {{"0", "Success."}, {"3", "A usage error."}}}},
};

TEST(ManPage, EscapesTextForRoff) {
  ManTree tree;
  const std::string page = manPage(tree.root, kInfo);
  for (const char* want : {
           ".TH \"TOOL\" 1 \"2025\\-01\\-02\" \"tool 1.0\" \"User Commands\"\n",
           "\ntool \\- Test tool \\[u2014] reads things\n",
           // Lines that would read as requests are protected; the backslash is printed.
           "\n\\&.starts with a dot\n",
           "\n\\&'starts with a quote\n",
           "\nback\\eslash\n",
           // Indented lines keep their layout.
           "\n.nf\n  text  \\[u2192] paged\n  raw   \\[u2192] whole\n.fi\n",
           // A double quote inside a macro's argument.
           ".SS \"tool read raw <\\(dqpath\\(dq> [flags]\"\n",
           ".TP\n\\fB\\-o\\fR, \\fB\\-\\-offset\\fR \\fIint\\fR\nStart line (default 1)\n",
           ".TP\n\\fB\\-\\-pages\\fR \\fIrange\\fR\nPages to read, e.g. range\n",
       }) {
    EXPECT_NE(page.find(want), std::string::npos) << "missing: " << want << "\nin:\n" << page;
  }
  EXPECT_EQ(page.find("secret"), std::string::npos) << "hidden commands stay out of the page";
}

TEST(ManPage, ManShowsEveryPartWithoutWarnings) {
  if (!std::filesystem::exists("/usr/bin/man")) GTEST_SKIP() << "man is not installed";
  ManTree tree;
  test::TempDir dir;
  const auto file = dir.write("tool.1", manPage(tree.root, kInfo));
  test::RunOptions options;
  options.binary = "/usr/bin/man";
  options.argv0 = "man";
  options.env = {{"LC_ALL", "C.UTF-8"}, {"MANWIDTH", "80"}, {"MAN_KEEP_FORMATTING", ""}};
  const test::RunResult shown = test::runProgram(dir.path(), {"--warnings=w", "-l", file.string()}, options);
  ASSERT_EQ(shown.status, 0) << shown;
  EXPECT_EQ(shown.err, "") << "groff warnings";

  // What a reader sees: each section in order, every runnable command in the synopsis, the
  // built-in flags in OPTIONS and each command's own flags under it, the caller's sections.
  std::string_view rest = shown.out;
  for (const char* want : {
           "NAME\n       tool - Test tool — reads things\n",
           "SYNOPSIS\n       tool [command]\n       tool completion bash\n",
           "       tool help [command] [flags]\n       tool read file <path> [flags]\n"
           "       tool read raw <\"path\"> [flags]\n\n",
           "DESCRIPTION\n       tool reads things.\n\n       Second paragraph.\n",
           "OPTIONS\n       -h, --help\n              help for tool\n\n"
           "       --task-id string\n              Task id (or set TOOL_TASK)\n\n"
           "       -v, --version\n              version for tool\n",
           "COMMANDS\n   tool completion [command]\n",
           "   tool read [command]\n       Read files\n\n   tool read file <path> [flags]\n       Read a "
           "file.\n\n"
           "       Modes:\n         text  → paged\n         raw   → whole\n       .starts with a dot 'starts "
           "with a quote "
           "back\\slash\n\n       -o, --offset int\n              Start line (default 1)\n",
           "       -y, --yes\n              Confirm\n\n   tool read raw <\"path\"> [flags]\n",
           "ENVIRONMENT\n       TOOL_TASK\n              The task id.\n\n",
           "EXIT STATUS\n       Statuses:\n\n       0      Success.\n\n       3      A usage error.\n",
       }) {
    const size_t at = rest.find(want);
    ASSERT_NE(at, std::string_view::npos) << "missing, or out of order: " << want << "\nin:\n" << shown.out;
    rest.remove_prefix(at + std::string_view(want).size());
  }
  EXPECT_EQ(shown.out.find("secret"), std::string::npos);
}

}  // namespace
}  // namespace vx::cli
