// The home directory rule and the skill folder layout.
#include "base/home.h"

#include <gtest/gtest.h>

#include "scoped_env.h"

namespace vx {
namespace {

using test::ScopedEnv;

TEST(HomeDir, PrefersUserProfile) {
  ScopedEnv env{{"USERPROFILE", "/profile"}, {"HOME", "/home"}};
  EXPECT_EQ(HomeDir().value(), "/profile");
  env.set("USERPROFILE", "");
  EXPECT_NE(HomeDir().value(), "/profile");  // the account record, or HOME
}

#ifndef _WIN32
// On Windows the folders are in the native form: see HomeDirWindows.
TEST(SkillDir, CleanFolderBelowTheSkillsRoot) {
  EXPECT_EQ(skillDir("/home/u", "vx-codex"), "/home/u/.agents/skills/vx-codex");
  EXPECT_EQ(skillDir("/home//u/./", "vx"), "/home/u/.agents/skills/vx");
  EXPECT_EQ(skillsRoot("/home/u/"), "/home/u/.agents/skills");
  EXPECT_EQ(skillDir("", "vx"), ".agents/skills/vx");
}
#endif

}  // namespace
}  // namespace vx
