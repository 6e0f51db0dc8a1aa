// The home directory rule and the skill folder layout.
#include "base/home.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "scoped_env.h"
#endif

namespace vx {
namespace {

#ifndef _WIN32
using test::ScopedEnv;

struct HomeCase {
  const char* name;
  std::optional<std::string> userProfile;
  std::optional<std::string> home;
  // Empty: the account record's home.
  std::string want;
};

// The home HomeDir gives for each case, or its error, one line each.
std::vector<std::string> homesFor(const std::vector<HomeCase>& cases) {
  std::vector<std::string> out;
  for (const HomeCase& c : cases) {
    ScopedEnv env{{"USERPROFILE", c.userProfile}, {"HOME", c.home}};
    auto home = HomeDir();
    out.push_back(home ? *home : "error: " + home.error().message);
  }
  return out;
}

// Runs `cases` as an account that is not root and whose home is none of the cases' (nobody's,
// when the tests run as root), in a child process; gives that account's home and the lines.
std::pair<std::string, std::vector<std::string>> homesAsUser(const std::vector<HomeCase>& cases) {
  struct passwd* nobody = ::getpwnam("nobody");
  const bool root = ::geteuid() == 0;
  if (root && nobody == nullptr) ADD_FAILURE() << "no account nobody to run as";
  const uid_t uid = root && nobody ? nobody->pw_uid : ::geteuid();
  const gid_t gid = root && nobody ? nobody->pw_gid : ::getegid();
  struct passwd* account = ::getpwuid(uid);
  const std::string accountHome = account && account->pw_dir ? account->pw_dir : "";

  std::array<int, 2> fds{};
  if (::pipe(fds.data()) != 0) return {accountHome, {"pipe failed"}};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    if (root && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) ::_exit(2);
    std::string text;
    for (const std::string& line : homesFor(cases)) text += line + "\n";
    const bool written = ::write(fds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::_exit(written ? 0 : 3);
  }
  ::close(fds[1]);
  std::string text;
  std::array<char, 4096> buffer{};
  for (ssize_t n; (n = ::read(fds[0], buffer.data(), buffer.size())) > 0;) text.append(buffer.data(), n);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return {accountHome, lines};
}

TEST(HomeDir, ProfileThenHomeThenAccountRecord) {
  const std::string named = "/tmp/Zo\xC3\xAB O'Brien/home dir";
  const std::vector<HomeCase> cases = {
      {"the profile variable first", "/profile", "/home/h", "/profile"},
      {"HOME before the account record", std::nullopt, named, named},
      {"an empty profile variable counts as unset", "", "/home/h", "/home/h"},
      {"neither set: the account record", std::nullopt, std::nullopt, ""},
      {"both empty: the account record", "", "", ""},
      {"a drive-relative profile is refused", "C:", "/home/h",
       "error: home directory \"C:\" (USERPROFILE) is not an absolute path"},
      {"a relative HOME is refused", std::nullopt, "relative/path",
       "error: home directory \"relative/path\" (HOME) is not an absolute path"},
  };
  const auto [account, homes] = homesAsUser(cases);
  ASSERT_FALSE(account.empty());
  ASSERT_EQ(homes.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(homes[i], cases[i].want.empty() ? account : cases[i].want) << cases[i].name;
  }
}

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
