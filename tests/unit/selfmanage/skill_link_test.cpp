// The settings file that governs a skill directory.
#include "selfmanage/skill_link.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "run_vx.h"

namespace vx::selfmanage {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

TEST(InferClaudeSettingsPath, NearestClaudeFolderAtOrAboveTheTarget) {
  TempDir dir;
  const fs::path root = fs::canonical(dir.path());
  const std::string home = (root / "home").string();
  fs::create_directories(root / "home/.claude");
  fs::create_directories(root / "p/.claude");
  fs::create_directories(root / "p/tools/sub");
  fs::create_directories(root / "p/nested/.claude");
  fs::create_directories(root / "q");
  dir.write("q/.claude", "a file, not a folder");
  fs::create_directories(root / "r/.claude");
  fs::create_directories(root / "c/.Claude");

  const std::string homeSettings = test::nativePath(home + "/.claude/settings.json");
  // A project's hooks go to its personal file; settings.json is checked in for everyone.
  const std::string pSettings = test::nativePath(root / "p/.claude/settings.local.json");
  const std::string nestedSettings = test::nativePath(root / "p/nested/.claude/settings.local.json");
  // Letter case is the file system's to judge: Windows finds ".Claude" as ".claude".
#ifdef _WIN32
  const std::string otherCaseSettings = test::nativePath(root / "c/.claude/settings.local.json");
#else
  const std::string otherCaseSettings = homeSettings;
#endif
  struct Case {
    std::string target;
    std::string want;
  };
  const Case cases[] = {
      {(root / "p/.claude/skills").string(), pSettings},
      {(root / "p/.claude").string(), pSettings},
      {(root / "p/tools/skills").string(), pSettings},  // need not exist
      {(root / "p/tools/sub/").string(), pSettings},
      {(root / "p/nested/skills").string(), nestedSettings},
      {(root / "p/nested/.claude/../x/./y").string(), nestedSettings},
      {home + "/.claude/skills", homeSettings},
      {(root / "q/sub").string(), homeSettings},  // a .claude file is passed over
      {(root / "r").string(), homeSettings},      // never below the target
      {(root / "c/.Claude/skills").string(), otherCaseSettings},
      {"/", homeSettings},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(inferClaudeSettingsPath(c.target, home), c.want);
  }
  // The home's own folder reached through a link to the home is still the user's file.
  VX_SKIP_WITHOUT_SYMBOLIC_LINKS();
  fs::create_directory_symlink(root / "home", root / "homelink");
  EXPECT_EQ(inferClaudeSettingsPath((root / "homelink/.claude/skills").string(), home),
            test::nativePath(root / "homelink/.claude/settings.json"));
}

}  // namespace
}  // namespace vx::selfmanage
