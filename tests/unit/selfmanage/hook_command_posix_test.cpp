// The quoted hook script path as real shells read it: sh and bash give back exactly the path,
// in both forms vx writes.
#include <gtest/gtest.h>

#include "run_vx.h"
#include "selfmanage/hook_command.h"

namespace vx::selfmanage {
namespace {

// The words `command` holds, as `shell` splits them, each followed by "|".
std::string wordsAsShellReadsThem(const std::string& shell, const std::string& command) {
  test::TempDir home;
  test::RunResult r =
      test::runProgram(home.path(), {"-c", "printf '%s|' " + command}, test::RunOptions{.binary = shell});
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_EQ(r.err, "") << r;
  return r.out;
}

TEST(QuotedHookScript, ShellsReadBackThePath) {
  struct Case {
    std::string path;
    HookShell shell;
    std::string read;  // the path the shells see
  };
  const Case cases[] = {
      {"/home/First Last/.agents/skills/vx/hooks/run-hook.cmd", HookShell::Posix,
       "/home/First Last/.agents/skills/vx/hooks/run-hook.cmd"},
      {"/home/it's/x", HookShell::Posix, "/home/it's/x"},
      {"/home/''/x", HookShell::Posix, "/home/''/x"},
      {"/home/Jos\u00e9 M\u00fcller/x", HookShell::Posix, "/home/Jos\u00e9 M\u00fcller/x"},
      {"/home/$HOME $(id) `id` \"q\" a\\b \\\\ ; & | * ~/x", HookShell::Posix,
       "/home/$HOME $(id) `id` \"q\" a\\b \\\\ ; & | * ~/x"},
      {R"(C:\Users\First Last\.agents\skills\vx\hooks\run-hook.cmd)", HookShell::Windows,
       "C:/Users/First Last/.agents/skills/vx/hooks/run-hook.cmd"},
      {"C:\\Users\\Jos\u00e9 d'Ar\u00e7 & (x) !\\x", HookShell::Windows,
       "C:/Users/Jos\u00e9 d'Ar\u00e7 & (x) !/x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto quoted = quotedHookScript(c.path, c.shell);
    ASSERT_TRUE(quoted.has_value()) << quoted.error().message;
    for (const char* shell : {"/bin/sh", "/bin/bash"}) {
      SCOPED_TRACE(shell);
      EXPECT_EQ(wordsAsShellReadsThem(shell, *quoted + " session-start"), c.read + "|session-start|");
    }
    // And what vx writes, vx recognises as its own.
    EXPECT_TRUE(runsHookScript(*quoted + " session-start", c.path, c.shell));
  }
}

}  // namespace
}  // namespace vx::selfmanage
