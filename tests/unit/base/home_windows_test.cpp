// The home directory on Windows: the profile variable in UTF-8, then the account's profile folder.
#ifdef _WIN32

#include <gtest/gtest.h>

#include "base/fs.h"
#include "base/home.h"
#include "scoped_env.h"

namespace vx {
namespace {

using test::ScopedEnv;

TEST(HomeDirWindows, ProfileVariableThenProfileFolder) {
  // A user name outside the ANSI code page survives: the variable is read as UTF-16.
  const std::string profile = "C:\\Users\\J\xC3\xB6rg \xE7\x94\xB0\xE4\xB8\xAD";
  ScopedEnv env{{"USERPROFILE", profile}, {"HOME", "C:\\home"}};
  EXPECT_EQ(HomeDir().value(), profile);

  env.set("USERPROFILE", std::nullopt);
  const std::string account = HomeDir().value();
  EXPECT_NE(account, "C:\\home");
  EXPECT_TRUE(isDirectory(account)) << account;
}

}  // namespace
}  // namespace vx

#endif  // _WIN32
