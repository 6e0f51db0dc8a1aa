// The hook script's path in hook commands: which commands run vx's script, and which paths no
// form can carry.
#include "selfmanage/hook_command.h"

#include <gtest/gtest.h>

namespace vx::selfmanage {
namespace {

// Both paths hold a space, so splitting a command at its first blank would cut the path at
// "First". The unquoted cases below can match only if the whole path is compared.
constexpr const char* kPosixScript = "/home/First Last/.agents/skills/vx/hooks/run-hook.cmd";
constexpr const char* kWindowsScript = R"(C:\Users\First Last\.agents\skills\vx\hooks\run-hook.cmd)";

TEST(RunsHookScript, OnlyCommandsWhoseProgramIsVxsScript) {
  struct Case {
    const char* name;
    std::string command;
    HookShell shell;
    bool own;
  };
  const std::string posix = kPosixScript;
  // The path has to be the program: blanks may come before it, but it must end at a blank or at
  // the end of the command, so ".bak" right after the name or after the closing quote makes it
  // another program. For Windows, letter case and the direction of slashes make no difference; for
  // Posix a backslash does not count as a folder separator.
  const Case cases[] = {
      {"Quoted", "'" + posix + "' pre-tool-use-vx", HookShell::Posix, true},
      {"DoubleQuoted", "\"" + posix + "\" session-start", HookShell::Posix, true},
      {"UnquotedAsOlderVxWroteIt", posix + " session-start", HookShell::Posix, true},
      {"AloneUnquoted", posix, HookShell::Posix, true},
      {"EscapedSpace", "/home/First\\ Last/.agents/skills/vx/hooks/run-hook.cmd x", HookShell::Posix, true},
      {"LeadingBlank", "  '" + posix + "' x", HookShell::Posix, true},
      {"AnotherPluginsScript", "\"${CLAUDE_PLUGIN_ROOT}/hooks/run-hook.cmd\" session-start", HookShell::Posix,
       false},
      {"SameNameElsewhere", "'/opt/plugin/hooks/run-hook.cmd' session-start", HookShell::Posix, false},
      {"OnlyAnArgument", "node audit.js '" + posix + "'", HookShell::Posix, false},
      {"LongerName", posix + ".bak session-start", HookShell::Posix, false},
      {"QuotedThenMore", "'" + posix + "'.bak x", HookShell::Posix, false},
      {"UnclosedQuote", "'" + posix, HookShell::Posix, false},
      {"PosixKeepsBackslashes", "/home/First Last\\.agents/skills/vx/hooks/run-hook.cmd x", HookShell::Posix,
       false},
      {"WindowsQuoted", "\"C:/Users/First Last/.agents/skills/vx/hooks/run-hook.cmd\" session-start",
       HookShell::Windows, true},
      {"WindowsAsOlderVxWroteIt", std::string(kWindowsScript) + " pre-tool-use-vx", HookShell::Windows, true},
      {"WindowsOtherCaseMixedSlashes", R"("c:\users\first last/.agents/SKILLS/vx/hooks/run-hook.cmd" x)",
       HookShell::Windows, true},
      {"WindowsOtherFolder", "\"C:/Users/Other/.agents/skills/vx/hooks/run-hook.cmd\" x", HookShell::Windows,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The script is chosen by the shell of the case and not by the host, so both sets of rules are
    // checked on every platform.
    const char* script = c.shell == HookShell::Posix ? kPosixScript : kWindowsScript;
    EXPECT_EQ(runsHookScript(c.command, script, c.shell), c.own) << c.command;
  }
}

TEST(QuotedHookScript, RefusesWhatItsFormCannotCarry) {
  struct Case {
    std::string path;
    HookShell shell;
    const char* what;  // nullptr: written
  };
  // The same characters are judged by form: "$" and the backtick pass for Posix but are refused
  // for Windows, since a shell expands them even between double quotes. A line break is refused in
  // both forms, whereas spaces and single quotes are no obstacle in either.
  const Case cases[] = {
      {"/home/a\nb/run-hook.cmd", HookShell::Posix, "a line break"},
      {"/home/a\rb/run-hook.cmd", HookShell::Posix, "a line break"},
      {"/home/$x `y` \"z\"/run-hook.cmd", HookShell::Posix, nullptr},
      {"C:\\Users\\a\nb\\run-hook.cmd", HookShell::Windows, "a line break"},
      {"C:\\Users\\$me\\run-hook.cmd", HookShell::Windows, "a \"$\""},
      {"C:\\Users\\`me`\\run-hook.cmd", HookShell::Windows, "a \"`\""},
      {"C:\\Users\\Jos\u00e9 d'Ar\u00e7\\run-hook.cmd", HookShell::Windows, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto quoted = quotedHookScript(c.path, c.shell);
    // The error may be read only when there is no value, so an accepted path ends its turn here.
    if (!c.what) {
      EXPECT_TRUE(quoted.has_value()) << quoted.error().message;
      continue;
    }
    // This has to be an ASSERT, as the lines after it read the error, which a successful result
    // does not have.
    ASSERT_FALSE(quoted.has_value()) << *quoted;
    EXPECT_TRUE(quoted.error().message.starts_with("the hook script's path \"")) << quoted.error().message;
    EXPECT_TRUE(quoted.error().message.ends_with(
        std::string("\" cannot be written safely in a hook command (it holds ") + c.what + ")"))
        << quoted.error().message;
    // The message quotes the path, and some paths here hold a line feed; it must not appear raw,
    // or the message would break into two lines.
    EXPECT_EQ(quoted.error().message.find('\n'), std::string::npos);
  }
}

}  // namespace
}  // namespace vx::selfmanage
