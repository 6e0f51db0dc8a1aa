// The root command: help, version, argument rules, context checks, names and sign-in hints.
#include <gtest/gtest.h>

#include "vx_fixture.h"

namespace vx::test {
namespace {

// Tests compare this with the whole of stderr, so the closing newline counts and no usage text may
// follow, unlike the argument errors below.
constexpr const char* kMissingTask =
    "error [MISSING_TASK_ID]: --task-id or VX_TASK_ID is required (use your session ID for proper "
    "isolation)\n";

class RootCommandE2E : public VxE2E {};

TEST_F(RootCommandE2E, HelpAndVersionNeedNoContext) {
  // The empty list is `vx` with nothing after it. A bare `read` or `exec` counts as a request for
  // help, so it prints usage on stdout with status 0. `read file` without its argument is an
  // error, as the next test shows.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"read"}, {"-h"}, {"--help"}, {"write", "--help"}, {"exec"}}) {
    RunResult r = runInProcess(home.path(), args);
    EXPECT_EQ(r.status, 0) << r;
    EXPECT_NE(r.out.find("Usage:"), std::string::npos) << r;
    EXPECT_EQ(r.err, "") << r;
  }
  RunResult version = runInProcess(home.path(), {"--version"});
  EXPECT_EQ(version.out, std::string("vx version ") + VX_VERSION + "\n");
  EXPECT_EQ(version.status, 0);
  // Both names work when typed, as other tests run them. Only the help listing leaves them out.
  RunResult hiddenAbsent = runInProcess(home.path(), {"--help"});
  for (const char* hidden : {"symbol_link", "hook-pre-tool-use"}) {
    EXPECT_EQ(hiddenAbsent.out.find(hidden), std::string::npos) << hidden;
  }
}

TEST_F(RootCommandE2E, ArgumentRulesComeBeforeContext) {
  struct Case {
    std::vector<std::string> args;
    std::string firstLine;
  };
  // The count covers what follows the subcommand: `read file a b` has received 2, not 3. `logout`
  // has no subcommands and takes no arguments, so a stray word is reported as an unknown command.
  const Case cases[] = {
      {{"read", "file"}, "Error: accepts 1 arg(s), received 0"},
      {{"read", "file", "a", "b"}, "Error: accepts 1 arg(s), received 2"},
      {{"write", "file", "a", "b", "c"}, "Error: accepts between 1 and 2 arg(s), received 3"},
      {{"upload"}, "Error: requires at least 1 arg(s), only received 0"},
      {{"delete"}, "Error: requires at least 1 arg(s), only received 0"},
      {{"symbol_link"}, "Error: accepts 1 arg(s), received 0"},
      {{"logout", "now"}, "Error: unknown command \"now\" for \"vx logout\""},
      {{"read", "file", "x", "--offset", "abc"}, "Error: invalid argument \"abc\" for \"--offset\" flag"},
  };
  for (const Case& c : cases) {
    RunResult r = runInProcess(home.path(), c.args);  // no task id, no space root
    EXPECT_EQ(r.status, 3) << r;
    EXPECT_TRUE(r.err.starts_with(c.firstLine)) << r;
    EXPECT_NE(r.err.find("Usage:"), std::string::npos) << r;
    // These runs break two rules at once, bad arguments and no task id. The argument error must
    // win, so a user who mistypes a command isn't first sent to set up a task.
    EXPECT_EQ(r.err.find("MISSING_TASK_ID"), std::string::npos) << r;
  }
}

TEST_F(RootCommandE2E, UnknownCommandSuggests) {
  RunResult r = runInProcess(home.path(), {"raed"});
  EXPECT_EQ(r.status, 3);
  // The whole text is compared because this error ends with a pointer to `vx --help` and not with
  // the usage text. `raed` differs from `read` by two swapped letters, close enough for a
  // suggestion.
  EXPECT_EQ(r.err,
            "Error: unknown command \"raed\" for \"vx\"\n\nDid you mean this?\n\tread\n\nRun 'vx --help' for "
            "usage.\n");
}

TEST_F(RootCommandE2E, ContextChecks) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    std::vector<std::string> args;
    std::string err;
  };
  // With both values missing, the task id is reported first. `--task-id=` counts as not given, so
  // vx goes on to VX_TASK_ID. That isn't set in this case either, and the error is the same as
  // with no flag at all.
  const Case cases[] = {
      {"NeitherGiven", {}, {"read", "file", "a"}, kMissingTask},
      {"NoSpaceRoot",
       {{"VX_TASK_ID", "t"}},
       {"read", "file", "a"},
       "error [MISSING_SPACE_ROOT]: --space-root is required\n"},
      {"EmptyFlagUsesVariable", {{"VX_SPACE_ROOT", "s"}}, {"read", "file", "a", "--task-id="}, kMissingTask},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = runInProcess(home.path(), c.args, {.env = c.env});
    EXPECT_EQ(r.status, 3) << r;
    EXPECT_EQ(r.err, c.err) << r;
    EXPECT_EQ(r.out, "") << r;
  }
}

TEST_F(RootCommandE2E, MissingCredentialsHintFollowsChannel) {
  TempDir empty;
  // The file name says hermes and VX_AGENT says codex; the hint names the codex package and
  // command, so the variable outranks the name. The task id and space root are set to get past the
  // context checks, which would otherwise stop the run before credentials matter.
  RunOptions options{.argv0 = "/opt/vx-hermes.exe",
                     .env = {{"VX_AGENT", "codex"}, {"VX_TASK_ID", "t"}, {"VX_SPACE_ROOT", "s"}}};
  RunResult r = runInProcess(empty.path(), {"read", "file", "a"}, options);
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err,
            "error [NOT_AUTHENTICATED]: credentials not configured.\n"
            "  请尝试安装或更新 @lumo/vx-cli-codex，然后执行: vx-codex login <token>\n");
  RunResult list = runInProcess(empty.path(), {"list"});  // list needs credentials, not context
  EXPECT_EQ(list.status, 3);
  EXPECT_TRUE(list.err.starts_with("error [NOT_AUTHENTICATED]")) << list;
}

// Codex gives every command its thread id; under Codex, vx takes it when no task id is given.
TEST_F(RootCommandE2E, TaskIdFromCodexThread) {
  server.on("POST", "/api/v1/tools/read/file", reply(200, R"({"success":true,"content":"x"})"));
  // This file makes a plain `vx` act as Codex's, which CodexChannelFile relies on. OtherHost runs
  // the same `vx` with VX_AGENT=hermes. The variable outranks the file, so the thread id is
  // ignored and the task id is missing.
  home.write(".config/vx/agent", "codex\n");
  struct Case {
    const char* name;
    std::string argv0;
    std::map<std::string, std::string> env;
    std::string taskId;  // empty: MISSING_TASK_ID
  };
  const Case cases[] = {
      {"CodexCommand", "/usr/bin/vx-codex", {}, "thread-1"},
      {"CodexChannelFile", "/usr/bin/vx", {}, "thread-1"},
      {"VariableWins", "/usr/bin/vx-codex", {{"VX_TASK_ID", "t-own"}}, "t-own"},
      {"OtherHost", "/usr/bin/vx", {{"VX_AGENT", "hermes"}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<std::string, std::string> env = {
        {"CODEX_THREAD_ID", "thread-1"}, {"VX_SPACE_ROOT", "team"}, {"VX_BASE_URL", server.url()}};
    // insert keeps keys that are already there, so a case can add variables but can't replace the
    // three set above.
    env.insert(c.env.begin(), c.env.end());
    // The server's request list grows from case to case, so the count is taken before each run and
    // compared afterwards.
    const size_t before = server.requests().size();
    RunResult r = runInProcess(home.path(), {"read", "file", "a"}, {.argv0 = c.argv0, .env = env});
    if (c.taskId.empty()) {
      EXPECT_EQ(r.status, 3) << r;
      EXPECT_EQ(r.err, kMissingTask) << r;
      continue;
    }
    EXPECT_EQ(r.status, 0) << r;
    // Must be an ASSERT: with no new request, back() would show an earlier case's body, or have
    // nothing to return in the first case.
    ASSERT_EQ(server.requests().size(), before + 1);
    EXPECT_EQ(nlohmann::json::parse(server.requests().back().body)["task_id"], c.taskId);
  }
}

// The command name comes from the file the process was started as.
TEST_F(RootCommandE2E, CommandNameFromInvokedFile) {
  if (windowsVxUnderTest()) GTEST_SKIP() << "wine starts vx.exe under its own name";
  // The directory and the `.exe` ending are dropped, so `/opt/bin/vx-hermes.exe` shows up in the
  // usage line as `vx-hermes`.
  RunResult r = runProgram(home.path(), {"read", "--help"}, {.argv0 = "/opt/bin/vx-hermes.exe"});
  EXPECT_NE(r.out.find("vx-hermes read [command]"), std::string::npos) << r;
  // VX_AGENT changes the printed name too: started as `vx-hermes` with codex in the variable, it
  // calls itself `vx-codex`.
  RunResult agent =
      runProgram(home.path(), {"--version"}, {.argv0 = "/opt/bin/vx-hermes", .env = {{"VX_AGENT", "codex"}}});
  EXPECT_EQ(agent.out, std::string("vx-codex version ") + VX_VERSION + "\n");
}

// Completion scripts come from `vx completion <shell>` where no package installed them, so they
// must not wait for a task, a space or a sign-in.
TEST_F(RootCommandE2E, HelpAndCompletionNeedNoContextOrCredentials) {
  TempDir empty;
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"help"}, "Usage:"},
      {{"help", "read", "file"}, "Usage:"},
      {{"completion", "bash"}, "complete -F _vx 'vx'\n"},
      {{"completion", "zsh"}, "#compdef vx\n"},
      {{"completion", "fish", "--no-descriptions"}, "complete -c 'vx' -f\n"},
      {{"completion", "powershell"}, "Register-ArgumentCompleter -Native -CommandName 'vx'"},
  };
  // Each case looks for one telling piece of the output, not the whole script, so the scripts can
  // grow without changing this test.
  for (const auto& [args, shown] : cases) {
    RunResult r = runInProcess(empty.path(), args);
    EXPECT_EQ(r.status, 0) << r;
    EXPECT_NE(r.out.find(shown), std::string::npos) << r;
    EXPECT_EQ(r.err, "") << r;
  }
}

TEST_F(RootCommandE2E, CommandsWithoutContextNeedNone) {
  TempDir empty;
  RunResult r = runInProcess(empty.path(), {"logout"});
  // The status is left unchecked: what matters here is that logout, in a home with nothing in it,
  // asks for neither context nor a sign-in.
  EXPECT_EQ(r.err.find("MISSING"), std::string::npos) << r;
  EXPECT_EQ(r.err.find("NOT_AUTHENTICATED"), std::string::npos) << r;
}

}  // namespace
}  // namespace vx::test
