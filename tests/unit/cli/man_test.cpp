// Tests of the manual page writer: the roff it writes for awkward text, and the page as man(1)
// shows it, which must come with no warning from groff.
#include "cli/man.h"

#include <gtest/gtest.h>

#include "run_vx.h"
#include "sample_tree.h"

namespace vx::cli {
namespace {

// A page as a program's own template would have it: markers where the tree and the tables go.
constexpr std::string_view kManTemplate = R"(.TH "VXT" 1 "!!DATE!!" "vxt 1.2.3" "User Commands"
.SH "NAME"
!!NAME!!
.SH "SYNOPSIS"
!!SYNOPSIS!!
.SH "DESCRIPTION"
vxt reads things.
.PP
Second paragraph.
.SH "OPTIONS"
!!OPTIONS!!
.SH "COMMANDS"
!!COMMANDS!!
.SH "ENVIRONMENT"
!!ENVIRONMENT!!
.SH "EXIT STATUS"
Statuses:
!!EXIT_STATUS!!
)";

std::string sampleManPage(const Command& root) {
  Result<std::string> filled =
      manPage(root, kManTemplate,
              {{"DATE", manText("2025-01-02")},
               {"ENVIRONMENT", manItems({{"TOOL_TASK", "The task id."}})},
               {"EXIT_STATUS", manItems({{"0", "Success."}, {"3", "A usage error."}})}});
  EXPECT_TRUE(filled) << filled.error().message;
  return filled.value_or("");
}

TEST(ManPage, EscapesTextForRoff) {
  test::SampleTree tree;
  const std::string page = sampleManPage(tree.root);
  for (const char* want : {
           ".TH \"VXT\" 1 \"2025\\-01\\-02\" \"vxt 1.2.3\" \"User Commands\"\n.SH \"NAME\"\n",
           "\nvxt \\- Test tool \\[u2014] reads things\n",
           // Lines that would read as requests are protected; the backslash is printed.
           "\n\\&.starts with a dot\n",
           "\n\\&'starts with a quote\n",
           "\nback\\eslash\n",
           // Indented lines keep their layout.
           "\n.nf\n  text  \\[u2192] paged\n  raw   \\[u2192] whole\n.fi\n",
           // A double quote inside a macro's argument.
           ".SS \"vxt read raw <\\(dqpath\\(dq> [flags]\"\n",
           ".TP\n\\fB\\-o\\fR, \\fB\\-\\-offset\\fR \\fIint\\fR\nLine offset (default 1)\n",
           ".TP\n\\fB\\-\\-pages\\fR \\fIrange\\fR\nPages to read, e.g. range\n",
       }) {
    EXPECT_NE(page.find(want), std::string::npos) << "missing: " << want << "\nin:\n" << page;
  }
  EXPECT_EQ(page.find("secret"), std::string::npos) << "hidden commands stay out of the page";
}

TEST(ManPage, FillsMarkersAndRefusesUnknownOnes) {
  test::SampleTree tree;
  // An inline marker keeps its line; one alone on its line takes the line break; the rest stays.
  Result<std::string> page =
      manPage(tree.root, "A !!X!! b\n!!Y!!\nWow!! !!lower!! !!!! !!X\n", {{"X", "x"}, {"Y", "y\n"}});
  ASSERT_TRUE(page) << page.error().message;
  EXPECT_EQ(*page, "A x b\ny\nWow!! !!lower!! !!!! !!X\n");
  // The tree's own parts need no fills.
  page = manPage(tree.root, "!!NAME!!\n", {});
  ASSERT_TRUE(page);
  EXPECT_EQ(*page, "vxt \\- Test tool \\[u2014] reads things\n");

  page = manPage(tree.root, ".SH \"FILES\"\n!!FILES!!\n", {});
  ASSERT_FALSE(page);
  EXPECT_EQ(page.error().message, "man page: nothing fills the marker !!FILES!!");
}

TEST(ManPage, ManShowsEveryPartWithoutWarnings) {
  if (!std::filesystem::exists("/usr/bin/man")) GTEST_SKIP() << "man is not installed";
  test::SampleTree tree;
  test::TempDir dir;
  const auto file = dir.write("vxt.1", sampleManPage(tree.root));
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
           "NAME\n       vxt - Test tool — reads things\n",
           "SYNOPSIS\n       vxt [command]\n       vxt completion bash\n",
           "       vxt help [command] [flags]\n",
           "       vxt logout [flags]\n       vxt read file <path> [flags]\n"
           "       vxt read raw <\"path\"> [flags]\n       vxt upload <path...> [flags]\n"
           "       vxt write file <path> [content] [flags]\n\n",
           "DESCRIPTION\n       vxt reads things.\n\n       Second paragraph.\n",
           "OPTIONS\n       --base-url string\n              Base URL\n\n"
           "       -h, --help\n              help for vxt\n\n       --json Output raw JSON\n\n"
           "       --task-id string\n              Task id\n\n"
           "       -v, --version\n              version for vxt\n",
           "COMMANDS\n   vxt completion [command]\n",
           "   vxt read [command]\n       Read files\n\n   vxt read file <path> [flags]\n       Read a "
           "file.\n\n"
           "       Modes:\n         text  → paged\n         raw   → whole\n       .starts with a dot 'starts "
           "with a quote "
           "back\\slash\n\n       -a, --all\n              Read all\n",
           "       -o, --offset int\n              Line offset (default 1)\n",
           "       -y, --yes\n              Confirm\n\n   vxt read raw <\"path\"> [flags]\n",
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
