// Token kinds, environments and base URLs.
#include "config/environment.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "config_home.h"

namespace vx::config {
namespace {

// Production and test each have a native and a gateway address on one port, told apart by the
// path; dev has a native address only.
constexpr const char* kProdNative = "http://127.0.0.1:18471";
constexpr const char* kTestNative = "http://127.0.0.1:18472";
constexpr const char* kDevNative = "http://127.0.0.1:18473";
constexpr const char* kProdGateway = "http://127.0.0.1:18471/gw/space";
constexpr const char* kNonprodGateway = "http://127.0.0.1:18472/gw/space";

using EnvironmentTest = ConfigHome;

TEST_F(EnvironmentTest, BaseURLByTokenKindAndEnvironment) {
  struct Case {
    const char* env;
    const char* token;
    const char* want;
  };
  // Rows pair an environment with a token kind. "staging" is no known name, yet it never reaches
  // production: native tokens go to dev and gateway keys to the non-production gateway. The prefix
  // is matched by exact case after trimming, so " nv-key " is a gateway key and "NV-key" is not.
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

// A given URL is used whatever the environment, with outer spaces and all closing slashes removed;
// a blank one is treated as absent.
TEST_F(EnvironmentTest, ExplicitBaseURLLosesTrailingSlashesOnly) {
  EXPECT_EQ(EffectiveBaseURL("  https://x.example/base///  ", "app"), "https://x.example/base");
  EXPECT_EQ(EffectiveBaseURL("   ", "app"), kProdNative);
}

// The file names the environment; one that cannot be read names none, as a missing one.
TEST_F(EnvironmentTest, AppEnvFromFileElseProd) {
  credentials("apptoken=a\nappenv=Test\n");
  EXPECT_EQ(ResolveAppEnv(), "test");
  // The file has to go before a folder can be created under the same name in the next step.
  std::filesystem::remove(home.path() / ".config/vx/credentials");
  EXPECT_EQ(ResolveAppEnv(), "prod");
  // A folder in the file's place exists but cannot be read as text, which gives the unreadable
  // case without relying on permissions.
  std::filesystem::create_directories(home.path() / ".config/vx/credentials");
  EXPECT_EQ(ResolveAppEnv(), "prod");
  EXPECT_EQ(EffectiveBaseURL("", "app"), kProdNative);
}

// AuthFromToken fills one of the two fields and leaves the other empty, so both are checked for
// each kind of token.
TEST_F(EnvironmentTest, GatewayKeyPrefixIsExact) {
  EXPECT_TRUE(IsGatewayToken("  nv-abc "));
  EXPECT_FALSE(IsGatewayToken("NV-abc"));
  EXPECT_FALSE(IsGatewayToken("nv"));
  EXPECT_EQ(AuthFromToken(" nv-abc ").NuvoToken, "nv-abc");
  EXPECT_EQ(AuthFromToken(" nv-abc ").AppKey, "");
  EXPECT_EQ(AuthFromToken("nv").AppKey, "nv");
  EXPECT_EQ(AuthFromToken("nv").NuvoToken, "");
}

TEST_F(EnvironmentTest, LoginTargets) {
  // A configured dev differs from both default targets, which shows when the file is consulted:
  // only for a URL that carries no environment marker.
  credentials("apptoken=a\napp_env=dev\n");
  auto explicitTargets = LoginTargets("https://elsewhere.example//", "app");
  ASSERT_EQ(explicitTargets.size(), 1u);
  EXPECT_EQ(explicitTargets[0].Env, "dev");  // no marker: the configured environment
  EXPECT_EQ(explicitTargets[0].BaseURL, "https://elsewhere.example");
  EXPECT_EQ(LoginTargets(std::string(kTestNative) + "/", "app")[0].Env, "test");
  EXPECT_EQ(LoginTargets("https://gw-prod.invalid/x", "app")[0].Env, "prod");

  // Without a URL the targets are prod, then test, each with the gateway address that suits an
  // "nv-" key. Callers see them in this order.
  auto defaults = LoginTargets("", "nv-key");
  ASSERT_EQ(defaults.size(), 2u);
  EXPECT_EQ(defaults[0].Env, "prod");
  EXPECT_EQ(defaults[0].BaseURL, kProdGateway);
  EXPECT_EQ(defaults[1].Env, "test");
  EXPECT_EQ(defaults[1].BaseURL, kNonprodGateway);
}

// Spaces are trimmed before the slash is looked for, so " /tools/read/file " loses both. A second
// leading slash is kept as part of the path.
TEST(APIRelativePath, StripsSpaceAndOneLeadingSlash) {
  EXPECT_EQ(APIRelativePath("tools/read/file"), "/api/v1/tools/read/file");
  EXPECT_EQ(APIRelativePath(" /tools/read/file "), "/api/v1/tools/read/file");
  EXPECT_EQ(APIRelativePath("//tools"), "/api/v1//tools");
}

}  // namespace
}  // namespace vx::config
