// Token lookup, environments and base URLs.
#include "config/config.h"

#include <gtest/gtest.h>

#include "run_vx.h"
#include "scoped_env.h"

namespace vx::config {
namespace {

using test::ScopedEnv;
using test::TempDir;

// The test gateway shares its host and port with the native test address and differs by path
// alone, so a wrong choice between the two shows only in "/gw/space".
constexpr const char* kProdNative = "http://127.0.0.1:18471";
constexpr const char* kTestNative = "http://127.0.0.1:18472";
constexpr const char* kDevNative = "http://127.0.0.1:18473";
constexpr const char* kProdGateway = "http://127.0.0.1:18471/gw/space";
constexpr const char* kNonprodGateway = "http://127.0.0.1:18472/gw/space";

// A home of its own with no platform variables, so only the file speaks.
class ConfigTest : public ::testing::Test {
 protected:
  // Declared before env because env's initializer takes the path of this folder.
  TempDir home;
  ScopedEnv env{{"USERPROFILE", home.path().string()},
                {"nuvo_space_token", std::nullopt},
                {"NUVO_SPACE_TOKEN", std::nullopt},
                {"nuvo_space_env", std::nullopt},
                {"NUVO_SPACE_ENV", std::nullopt}};

  void credentials(const std::string& content) { home.write(".config/vx/credentials", content); }
};

TEST_F(ConfigTest, ActiveTokenFromCredentialsFile) {
  struct Case {
    const char* name;
    std::string file;
    std::string want;
  };
  // Without an environment the file yields no token at all. With one, apptoken is tried first,
  // then appkey, then nuvo_token, and a blank value passes the turn to the next key. Only the
  // first "=" splits a line, so the value "a=b" keeps both its quotes and its inner sign.
  const Case cases[] = {
      {"NoEnvironmentNoToken", "apptoken=a\n", ""},
      {"BlankAppEnvFallsBackToAppenv", "app_env=\nappenv=test\napptoken=a\n", "a"},
      {"ApptokenBeatsAppkey", "app_env=prod\nappkey=k\napptoken=a\n", "a"},
      {"BlankApptokenUsesAppkey", "app_env=prod\napptoken=\nappkey=k\n", "k"},
      {"BothBlankUseNuvoToken", "app_env=prod\napptoken=\nappkey=\nnuvo_token=n\n", "n"},
      {"WindowsLineEnds", "apptoken=a \r\napp_env=prod\r\n", "a"},
      {"IndentedFirstLineCounts", "  apptoken=a\napp_env=prod\n", "a"},
      {"IndentedLaterLineIgnored", "app_env=prod\n  apptoken=a\n", ""},
      {"UpperCaseKeyIgnored", "app_env=prod\nAPPTOKEN=a\n", ""},
      {"FirstOfTwoWins", "app_env=prod\napptoken=first\napptoken=second\n", "first"},
      {"ValueKeepsEqualsAndQuotes", "app_env=prod\napptoken=\"a=b\"\n", "\"a=b\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    credentials(c.file);
    EXPECT_EQ(LoadActiveToken(), c.want);
  }
}

// The platform's token counts only together with the platform's environment. With the token alone
// the file still wins; once NUVO_SPACE_ENV is set, both token and environment come from the
// platform, and "Test" is lowered to "test".
TEST_F(ConfigTest, PlatformTokenNeedsPlatformEnvironment) {
  credentials("apptoken=file\napp_env=prod\n");
  env.set("nuvo_space_token", "platform");
  EXPECT_EQ(LoadActiveToken(), "file");
  env.set("NUVO_SPACE_ENV", "Test");
  EXPECT_EQ(LoadActiveToken(), "platform");
  EXPECT_EQ(ResolveAppEnv(), "test");
}

TEST_F(ConfigTest, BaseURLByTokenKindAndEnvironment) {
  struct Case {
    const char* env;
    const char* token;
    const char* want;
  };
  // The token's kind picks native or gateway and the environment picks the host. An unlisted name
  // such as "staging" goes to the dev address for native tokens but to the shared non-production
  // gateway for "nv-" keys. An empty environment means prod here, as this home has no credentials
  // file.
  const Case cases[] = {
      {"", "app", kProdNative},
      {"Test", "app", kTestNative},
      {"dev", "app", kDevNative},
      {"staging", "app", kDevNative},
      {"", "nv-key", kProdGateway},
      {"test", " nv-key ", kNonprodGateway},
      {"staging", "nv-key", kNonprodGateway},
      {"", "NV-key", kProdNative},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.env) + "/" + c.token);
    env.set("NUVO_SPACE_ENV", c.env);
    EXPECT_EQ(EffectiveBaseURL("", c.token), c.want);
  }
}

TEST_F(ConfigTest, ExplicitBaseURLLosesTrailingSlashesOnly) {
  EXPECT_EQ(EffectiveBaseURL("  https://x.example/base///  ", "app"), "https://x.example/base");
  EXPECT_EQ(EffectiveBaseURL("   ", "app"), kProdNative);
}

// The hyphen is part of the prefix, so "nv" is an ordinary app key. Spaces around a key are
// dropped before the check and from the stored value.
TEST_F(ConfigTest, GatewayKeyPrefixIsExact) {
  EXPECT_TRUE(IsGatewayToken("  nv-abc "));
  EXPECT_FALSE(IsGatewayToken("NV-abc"));
  EXPECT_FALSE(IsGatewayToken("nv"));
  EXPECT_EQ(AuthFromToken(" nv-abc ").nuvoToken, "nv-abc");
  EXPECT_EQ(AuthFromToken("nv").appKey, "nv");
}

TEST_F(ConfigTest, LoginTargets) {
  // The file says dev so that each answer below shows its source: dev comes from the file,
  // anything else from the URL or the defaults.
  credentials("apptoken=a\napp_env=dev\n");
  auto explicitTargets = LoginTargets("https://elsewhere.example//", "app");
  ASSERT_EQ(explicitTargets.size(), 1u);
  EXPECT_EQ(explicitTargets[0].Env, "dev");  // no marker: the configured environment
  EXPECT_EQ(explicitTargets[0].BaseURL, "https://elsewhere.example");
  // The URL's own marker beats the configured dev, and the trailing slash does not hide the match
  // with the test address.
  EXPECT_EQ(LoginTargets(std::string(kTestNative) + "/", "app")[0].Env, "test");
  EXPECT_EQ(LoginTargets("https://gw-prod.invalid/x", "app")[0].Env, "prod");

  // With no URL, login gets two targets, prod before test, and the configured dev plays no part.
  // The size is asserted first because indexing a shorter vector would be undefined.
  auto defaults = LoginTargets("", "nv-key");
  ASSERT_EQ(defaults.size(), 2u);
  EXPECT_EQ(defaults[0].Env, "prod");
  EXPECT_EQ(defaults[0].BaseURL, kProdGateway);
  EXPECT_EQ(defaults[1].Env, "test");
  EXPECT_EQ(defaults[1].BaseURL, kNonprodGateway);
}

TEST(APIRelativePath, StripsSpaceAndOneLeadingSlash) {
  EXPECT_EQ(APIRelativePath("", "tools/read/file"), "/api/v1/tools/read/file");
  EXPECT_EQ(APIRelativePath("", " /tools/read/file "), "/api/v1/tools/read/file");
  // Only one slash is taken off: "//tools" becomes "/tools", and joining it after "/api/v1/"
  // leaves two in a row.
  EXPECT_EQ(APIRelativePath("", "//tools"), "/api/v1//tools");
}

TEST(HomeDir, PrefersUserProfile) {
  ScopedEnv env{{"USERPROFILE", "/profile"}, {"HOME", "/home"}};
  EXPECT_EQ(HomeDir().value(), "/profile");
  // An empty USERPROFILE counts as unset, so the lookup must move on to another source.
  env.set("USERPROFILE", "");
  EXPECT_NE(HomeDir().value(), "/profile");  // the account record, or HOME
}

}  // namespace
}  // namespace vx::config
