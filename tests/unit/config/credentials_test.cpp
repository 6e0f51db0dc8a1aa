// The credentials file: token and environment lookups; the writer's content, owner-only
// permissions, and replacing the file whole.
#include "config/credentials.h"

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "config_home.h"
#include "run_vx.h"
#include "scoped_env.h"

namespace vx::config {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::ScopedEnv;
using test::TempDir;

using LoadCredentials = ConfigHome;

// The active token as text: "<none>" when none is configured, "error: …" when the lookup failed.
std::string activeToken() {
  auto token = LoadActiveToken();
  if (!token) return "error: " + token.error().message;
  return token->value_or("<none>");
}

TEST_F(LoadCredentials, ActiveTokenFromCredentialsFile) {
  struct Case {
    const char* name;
    std::string file;
    std::string want;
  };
  const Case cases[] = {
      {"NoEnvironmentNoToken", "apptoken=a\n", "<none>"},
      {"BlankAppEnvFallsBackToAppenv", "app_env=\nappenv=test\napptoken=a\n", "a"},
      {"ApptokenBeatsAppkey", "app_env=prod\nappkey=k\napptoken=a\n", "a"},
      {"BlankApptokenUsesAppkey", "app_env=prod\napptoken=\nappkey=k\n", "k"},
      {"BothBlankUseNuvoToken", "app_env=prod\napptoken=\nappkey=\nnuvo_token=n\n", "n"},
      {"AllBlank", "app_env=prod\napptoken=\nappkey= \nnuvo_token=\n", "<none>"},
      {"WindowsLineEnds", "apptoken=a \r\napp_env=prod\r\n", "a"},
      {"IndentedFirstLineCounts", "  apptoken=a\napp_env=prod\n", "a"},
      {"IndentedLaterLineIgnored", "app_env=prod\n  apptoken=a\n", "<none>"},
      {"UpperCaseKeyIgnored", "app_env=prod\nAPPTOKEN=a\n", "<none>"},
      {"FirstOfTwoWins", "app_env=prod\napptoken=first\napptoken=second\n", "first"},
      {"ValueKeepsEqualsAndQuotes", "app_env=prod\napptoken=\"a=b\"\n", "\"a=b\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    credentials(c.file);
    EXPECT_EQ(activeToken(), c.want);
  }
}

TEST_F(LoadCredentials, PlatformTokenNeedsPlatformEnvironment) {
  credentials("apptoken=file\napp_env=prod\n");
  env.set("nuvo_space_token", "platform");
  EXPECT_EQ(activeToken(), "file");
  env.set("NUVO_SPACE_ENV", "Test");
  EXPECT_EQ(activeToken(), "platform");
  EXPECT_EQ(LoadAppEnv().value(), "test");
}

// A missing file configures nothing; one that is there but cannot be read is an error, which
// is not the same thing, unless the platform's token makes reading it unnecessary.
TEST_F(LoadCredentials, UnreadableFileIsAnErrorNotAbsence) {
  EXPECT_EQ(activeToken(), "<none>");
  EXPECT_EQ(LoadAppEnv().value(), std::nullopt);

  const fs::path file = home.path() / ".config" / "vx" / "credentials";
  fs::create_directories(file);
  const std::string unreadable = "read " + file.string() + ": Is a directory";
  EXPECT_EQ(activeToken(), "error: " + unreadable);
  ASSERT_FALSE(LoadAppEnv());
  EXPECT_EQ(LoadAppEnv().error().message, unreadable);

  env.set("nuvo_space_token", "platform");
  env.set("nuvo_space_env", "prod");
  EXPECT_EQ(activeToken(), "platform");
  EXPECT_EQ(LoadAppEnv().value(), "prod");
}

#ifndef _WIN32  // Windows keeps no mode bits
fs::perms modeOf(const fs::path& p) { return fs::status(p).permissions() & fs::perms::mask; }
#endif

class SaveCredentials : public ::testing::Test {
 protected:
  TempDir home;
  ScopedEnv env{{"USERPROFILE", home.path().string()}};
  fs::path folder = home.path() / ".config" / "vx";
  fs::path file = folder / "credentials";
};

TEST_F(SaveCredentials, WritesTokenAndEnvironment) {
  struct Case {
    const char* name;
    std::string token, env;
    std::string want;
  };
  const Case cases[] = {
      {"TrimmedAndLowerCased", " tok-1 \n", " Test ", "apptoken=tok-1\napp_env=test\n"},
      {"NoEnvironment", "tok", "", "apptoken=tok\n"},
      {"BlankEnvironment", "tok", " \t", "apptoken=tok\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(SaveApptokenCredentials(c.token, c.env));
    EXPECT_EQ(readFile(file), c.want);
    ASSERT_TRUE(SaveNuvoToken(c.token, c.env));
    EXPECT_EQ(readFile(file), c.want);
  }
  ASSERT_TRUE(SaveApptokenCredentials("only"));
  EXPECT_EQ(readFile(file), "apptoken=only\n");
}

#ifndef _WIN32  // file modes and the file size limit are POSIX's
TEST_F(SaveCredentials, CreatesOnlyMissingFoldersOwnerOnly) {
  fs::create_directory(home.path() / ".config");
  fs::permissions(home.path() / ".config", fs::perms(0755));
  ASSERT_TRUE(SaveApptokenCredentials("tok", "prod"));
  EXPECT_EQ(modeOf(folder), fs::perms(0700));
  EXPECT_EQ(modeOf(home.path() / ".config"), fs::perms(0755));
  EXPECT_EQ(modeOf(file), fs::perms(0600));

  TempDir bare;
  ScopedEnv elsewhere{{"USERPROFILE", (bare.path() / "new-home").string()}};
  ASSERT_TRUE(SaveApptokenCredentials("tok", "prod"));
  for (const fs::path& p : {bare.path() / "new-home", bare.path() / "new-home" / ".config",
                            bare.path() / "new-home" / ".config" / "vx"}) {
    SCOPED_TRACE(p.string());
    EXPECT_EQ(modeOf(p), fs::perms(0700));
  }
}
#endif

TEST_F(SaveCredentials, ReplacesOpenFileWithOwnerOnlyOne) {
  home.write(".config/vx/credentials", "appkey=k\nnuvo_token=n\napptoken=old\nappenv=dev\n");
  fs::permissions(file, fs::perms(0644));
  ASSERT_TRUE(SaveApptokenCredentials("new", "test"));
  EXPECT_EQ(readFile(file), "apptoken=new\napp_env=test\n");
#ifndef _WIN32  // Windows' owner-only access list is checked with the atomic file
  EXPECT_EQ(modeOf(file), fs::perms(0600));
#endif
  EXPECT_EQ(test::folderNames(folder), std::vector<std::string>{"credentials"});
}

TEST_F(SaveCredentials, ReplacesLinkTargetAndKeepsLink) {
  fs::path kept = home.path() / "dotfiles" / "vx-credentials";
  home.write("dotfiles/vx-credentials", "apptoken=old\n");
  fs::permissions(kept, fs::perms(0644));
  fs::create_directories(folder);
  VX_SKIP_WITHOUT_SYMBOLIC_LINKS();
  fs::create_symlink("../../dotfiles/vx-credentials", file);

  ASSERT_TRUE(SaveApptokenCredentials("new", "prod"));
  EXPECT_TRUE(fs::is_symlink(file));
  EXPECT_EQ(readFile(kept), "apptoken=new\napp_env=prod\n");
#ifndef _WIN32
  EXPECT_EQ(modeOf(kept), fs::perms(0600));
#endif
  EXPECT_EQ(test::folderNames(folder), std::vector<std::string>{"credentials"});
}

#ifndef _WIN32  // file modes and the file size limit are POSIX's
// A write that stops short (here: the file size limit) must not cost the user the old file.
TEST_F(SaveCredentials, FailedWriteKeepsOldFile) {
  const std::string old = "apptoken=old\napp_env=prod\n";
  home.write(".config/vx/credentials", old);

  auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit previous{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
  rlimit tiny = previous;
  tiny.rlim_cur = 8;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
  auto saved = SaveApptokenCredentials("a-token-longer-than-the-limit", "test");
  setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, previousHandler);

  ASSERT_FALSE(saved);
  EXPECT_TRUE(saved.error().message.starts_with("write " + folder.string() + "/.credentials.tmp-"))
      << saved.error().message;
  EXPECT_EQ(readFile(file), old);
  EXPECT_EQ(test::folderNames(folder), std::vector<std::string>{"credentials"});
}
#endif

TEST_F(SaveCredentials, ReportsFileSystemStep) {
  // A folder where the file belongs: the rename is refused and the folder stays as it was.
  fs::create_directories(file / "inside");
  auto saved = SaveApptokenCredentials("tok", "prod");
  ASSERT_FALSE(saved);
  EXPECT_TRUE(saved.error().message.starts_with("rename ")) << saved.error().message;
  EXPECT_TRUE(fs::is_directory(file / "inside"));
  EXPECT_EQ(test::folderNames(folder), std::vector<std::string>{"credentials"});

  // A file where the folder belongs.
  fs::remove_all(home.path() / ".config");
  home.write(".config", "");
  saved = SaveApptokenCredentials("tok", "prod");
  ASSERT_FALSE(saved);
  // POSIX names the folder mkdir refused; Windows, like folder creation everywhere else, the
  // file in the way.
#ifdef _WIN32
  EXPECT_EQ(saved.error().message,
            "mkdir " + test::nativePath(home.path() / ".config") + ": Not a directory");
#else
  EXPECT_EQ(saved.error().message, "mkdir " + folder.string() + ": Not a directory");
#endif
}

// A save killed between writing its temporary file and renaming it leaves a token there. The
// next save removes such leftovers, and so does removing the credentials, which counts them as
// credentials removed even when the file itself is gone.
TEST_F(SaveCredentials, LeftoversOfKilledSavesAreRemoved) {
  home.write(".config/vx/.credentials.tmp-Ab12Cd", "apptoken=stale\n");
  ASSERT_TRUE(SaveApptokenCredentials("tok", "prod"));
  EXPECT_EQ(test::folderNames(folder), std::vector<std::string>{"credentials"});

  struct Case {
    const char* name;
    bool file, leftover;
    bool wantRemoved;
  };
  const Case cases[] = {
      {"FileAndLeftover", true, true, true},
      {"LeftoverOnly", false, true, true},
      {"FileOnly", true, false, true},
      {"Nothing", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.file) home.write(".config/vx/credentials", "apptoken=a\napp_env=prod\n");
    if (c.leftover) home.write(".config/vx/.credentials.tmp-Ab12Cd", "apptoken=a\napp_env=prod\n");
    EXPECT_EQ(RemoveCredentials().value(), c.wantRemoved);
    EXPECT_EQ(test::folderNames(folder), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace vx::config
