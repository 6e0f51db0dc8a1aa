// The hook commands vx.exe writes for Claude Code on Windows, which runs them through Git Bash:
// that bash, which takes a backslash outside quotes for an escape, reads this form back as the
// forward-slash path (the native test of the quoting runs bash on the same form; wine starts no
// Linux program).
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "run_vx.h"
#include "selfmanage/hooks.h"

namespace vx::selfmanage {
namespace {

TEST(RegisterClaudeHooksWindows, CommandsNameTheForwardSlashPathQuoted) {
  for (const std::string user : {"First Last", "Jos\u00e9 d'Ar\u00e7"}) {
    SCOPED_TRACE(user);
    test::TempDir dir;
    const std::string settings = test::nativePath(dir.path() / ".claude/settings.json");
    auto registered = registerClaudeHooks(settings, R"(C:\Users\)" + user + R"(\.agents\skills\vx)");
    ASSERT_TRUE(registered.has_value()) << registered.error().message;

    const auto hooks = nlohmann::json::parse(test::readFile(settings))["hooks"];
    const std::string script = "\"C:/Users/" + user + "/.agents/skills/vx/hooks/run-hook.cmd\"";
    EXPECT_EQ(hooks["SessionStart"][0]["hooks"][0]["command"], script + " session-start");
    EXPECT_EQ(hooks["PreToolUse"][0]["hooks"][0]["command"], script + " pre-tool-use-vx");
  }
}

// The entries an older vx.exe wrote, backslashes unquoted, are still its own: replaced, not
// added to.
TEST(RegisterClaudeHooksWindows, ReplacesWhatAnOlderVxWrote) {
  test::TempDir dir;
  const std::string skill = R"(C:\Users\First Last\.agents\skills\vx)";
  nlohmann::json old = {
      {"hooks",
       {{"SessionStart",
         {{{"hooks",
            {{{"type", "command"}, {"command", skill + R"(\hooks\run-hook.cmd session-start)"}}}}}}}}}};
  dir.write(".claude/settings.json", old.dump());
  const std::string settings = test::nativePath(dir.path() / ".claude/settings.json");
  ASSERT_TRUE(registerClaudeHooks(settings, skill).has_value());
  const auto hooks = nlohmann::json::parse(test::readFile(settings))["hooks"];
  ASSERT_EQ(hooks["SessionStart"].size(), 1u) << hooks;
  EXPECT_EQ(hooks["SessionStart"][0]["hooks"][0]["command"],
            R"("C:/Users/First Last/.agents/skills/vx/hooks/run-hook.cmd" session-start)");
}

}  // namespace
}  // namespace vx::selfmanage
