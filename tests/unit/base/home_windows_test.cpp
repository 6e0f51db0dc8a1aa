// The home directory on Windows: the profile variable in UTF-8, then the account's profile folder.
#ifdef _WIN32

#include <stdlib.h>

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "base/fs.h"
#include "base/home.h"
#include "scoped_env.h"

namespace vx {
namespace {

using test::ScopedEnv;

// Sets USERPROFILE through the wide interface, as the system would give it, for one test.
class Profile {
 public:
  Profile() {
    if (const wchar_t* old = ::_wgetenv(L"USERPROFILE")) old_ = old;
  }
  ~Profile() { ::_wputenv_s(L"USERPROFILE", old_ ? old_->c_str() : L""); }
  void set(const std::string& value) { ::_wputenv_s(L"USERPROFILE", pathFromUtf8(value).c_str()); }

 private:
  std::optional<std::wstring> old_;
};

TEST(HomeDirWindows, ProfileVariableThenProfileFolder) {
  Profile profile;
  // A user name outside the ANSI code page survives: the variable is read as UTF-16.
  const std::string named = "C:\\Users\\J\xC3\xB6rg \xE7\x94\xB0\xE4\xB8\xAD";
  profile.set(named);
  EXPECT_EQ(HomeDir().value(), named);

  // A drive-relative profile names a different folder in every working directory.
  profile.set("C:");
  EXPECT_EQ(HomeDir().error().message, "home directory \"C:\" (USERPROFILE) is not an absolute path");

  // HOME is not Windows' own: the account's profile folder comes next.
  profile.set("");  // unset
  ScopedEnv env{{"HOME", "C:\\elsewhere"}};
  const std::string account = HomeDir().value();
  EXPECT_NE(account, "C:\\elsewhere");
  EXPECT_TRUE(isDirectory(account)) << account;
  EXPECT_EQ(skillDir(account, "vx"), account + "\\.agents\\skills\\vx");
}

// The skill folders keep the home's letters and spaces as they are: text, never the console's
// code page ("Jos\xC3\x83\xC2\xA9").
TEST(SkillDirWindows, HomesOfEveryShape) {
  struct Case {
    const char* home;
    const char* name;
    const char* want;
  };
  const Case cases[] = {
      {"C:\\Users\\Jos\xC3\xA9", "vx", "C:\\Users\\Jos\xC3\xA9\\.agents\\skills\\vx"},
      {"C:\\Users\\First Last", "vx", "C:\\Users\\First Last\\.agents\\skills\\vx"},
      {"C:\\Users\\J\xC3\xB6rg \xE7\x94\xB0\xE4\xB8\xAD\\", "vx-codex",
       "C:\\Users\\J\xC3\xB6rg \xE7\x94\xB0\xE4\xB8\xAD\\.agents\\skills\\vx-codex"},
      {"C:/Users/u/", "vx-codex", "C:\\Users\\u\\.agents\\skills\\vx-codex"},
      {"\\\\server\\home\\Ren\xC3\xA9"
       "e O'Brien",
       "vx",
       "\\\\server\\home\\Ren\xC3\xA9"
       "e O'Brien\\.agents\\skills\\vx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.home);
    EXPECT_EQ(skillDir(c.home, c.name), c.want);
  }
  EXPECT_EQ(skillsRoot("C:\\Users\\Jos\xC3\xA9"), "C:\\Users\\Jos\xC3\xA9\\.agents\\skills");
}

}  // namespace
}  // namespace vx

#endif  // _WIN32
