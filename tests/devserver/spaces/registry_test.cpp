// Tests of the command line, the config file, space addressing and relations.
#include "spaces/registry.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace {

using nlohmann::json;
using vx::test::TempDir;

// Checks the way from configuration to access: JSON text or command-line flags become a config,
// validation accepts or refuses it, and a Registry built from it over a data folder says which
// user stands in which relation to a space. Parsing and validation fail separately, so a config
// can parse and still be refused. Name extraction is tested alone because clients may send a bare
// name or a path. Registry tests use a fresh TempDir, so space folders found below it come from
// the code under test.
TEST(NameFromRoot, TakesABareNameOrTheLastElementOfAnAbsolutePath) {
  struct Case {
    const char* root;
    const char* want;  // empty: refused
  };
  const Case cases[] = {
      {"team", "team"},
      {"/spaces/team", "team"},
      {"/spaces/team//", "team"},
      {"/team", "team"},
      {"C:\\k\\team", ""},  // not absolute in slash form: "C:/k/team" is a relative path
      {"a/b", ""},
      {"..", ""},
      {"/", ""},
      {"", ""},
      {".hidden", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.root);
    auto got = dev::spaces::nameFromRoot(c.root);
    // A refusal is folded into the empty string, so accepted and refused roots share one
    // comparison.
    EXPECT_EQ(got.value_or(""), c.want);
  }
}

// The three users cover the relations: alice owns team, bob works in team and owns handbook, and
// carol is named in no space, so she reaches only the public one. Only alice has a gateway key.
const char* kSpacesConfig = R"({
  "users": [
    {"name": "alice", "app_tokens": ["alice-token"], "gateway_keys": ["nv-alice"]},
    {"name": "bob", "app_tokens": ["bob-token"]},
    {"name": "carol", "app_tokens": ["carol-token"]}
  ],
  "spaces": [
    {"name": "team", "owner": "alice", "members": [{"user": "bob", "role": "worker"}]},
    {"name": "handbook", "owner": "bob", "public": true}
  ]
})";

TEST(Registry, GivesEachUserTheirRelation) {
  TempDir data;
  auto config = dev::config::parseConfig(json::parse(kSpacesConfig));
  ASSERT_TRUE(config.has_value()) << config.error();
  ASSERT_TRUE(dev::config::validate(*config).has_value());
  dev::spaces::Registry registry(*config, data.path());

  struct Case {
    const char* user;
    const char* space;
    const char* relation;  // empty: not reachable
  };
  // The config does not declare nuvo-alice, yet alice reaches it as her personal space and bob
  // does not. The name "undeclared" gives nothing even to alice, unlike with flags alone, where
  // one user owns every name.
  const Case cases[] = {
      {"alice", "team", "owner"},     {"bob", "team", "worker"},           {"carol", "team", ""},
      {"carol", "handbook", "other"}, {"alice", "nuvo-alice", "personal"}, {"bob", "nuvo-alice", ""},
      {"alice", "undeclared", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.user) + " in " + c.space);
    auto standing = registry.standingOf(c.user, c.space);
    EXPECT_EQ(standing ? standing->relation : "", c.relation);
  }
  // Only the last path element selects the space, so this asks for team. A declared space closed
  // to the user gives FORBIDDEN, while an undeclared name gives NOT_FOUND.
  EXPECT_EQ(registry.open("carol", "/any/where/team").error().code, "FORBIDDEN");
  EXPECT_EQ(registry.open("alice", "undeclared").error().code, "NOT_FOUND");
  auto opened = registry.open("bob", "/x/team/");
  ASSERT_TRUE(opened.has_value());
  // The root lies in the data folder whatever path the client sent: "/x/team/" opens the folder
  // team below data.path().
  EXPECT_EQ(opened->root, data.path() / "team");
  EXPECT_TRUE(std::filesystem::is_directory(opened->root));
}

// The second argument picks the kind of token: true looks among gateway keys, false among app
// tokens. A token presented as the wrong kind matches nobody, and neither does an empty one.
TEST(Registry, MatchesTokensOnlyInTheirOwnHeader) {
  TempDir data;
  dev::spaces::Registry registry(*dev::config::parseConfig(json::parse(kSpacesConfig)), data.path());
  EXPECT_EQ(registry.userForToken("alice-token", false), "alice");
  EXPECT_EQ(registry.userForToken("nv-alice", true), "alice");
  EXPECT_EQ(registry.userForToken("nv-alice", false), std::nullopt);
  EXPECT_EQ(registry.userForToken("alice-token", true), std::nullopt);
  EXPECT_EQ(registry.userForToken("", false), std::nullopt);
}

TEST(ParseArgs, FlagsAloneMakeOneUserOwningEverySpace) {
  // The arguments mix "--flag value" with "--flag=value", since both forms must parse.
  auto options = dev::config::parseArgs({"--listen", "127.0.0.1:0", "--data=/tmp/d", "--app-token", "T",
                                         "--gateway-key", "nv-K", "--user", "alice", "--max-body=512m"});
  ASSERT_TRUE(options.has_value()) << options.error();
  EXPECT_EQ(options->port, 0);
  // The suffix m multiplies by 2^20, so 512m is 536870912 bytes.
  EXPECT_EQ(options->maxBody, size_t{512} << 20);
  EXPECT_EQ(options->dataDir, "/tmp/d");
  EXPECT_EQ(options->config.openSpacesOwner, "alice");
  ASSERT_EQ(options->config.users.size(), 1u);
  EXPECT_EQ(options->config.users[0].gatewayKeys, std::vector<std::string>{"nv-K"});

  TempDir data;
  dev::spaces::Registry registry(options->config, data.path());
  EXPECT_EQ(registry.standingOf("alice", "anything")->relation, "owner");
}

TEST(ParseArgs, RefusesBadInput) {
  struct Case {
    std::vector<std::string> args;
    const char* wantInError;
  };
  // Most rows carry a valid app token so that the flag under test is the only fault; without it
  // the "no token configured" error could be the one reported.
  const Case cases[] = {
      {{"--app-token", "T", "--frob"}, "unknown flag --frob"},
      {{"--app-token"}, "needs a value"},
      {{"--app-token", "T", "--listen", "localhost"}, "HOST:PORT"},
      {{"--app-token", "T", "--listen", "127.0.0.1:99999"}, "bad port"},
      {{"--app-token", "T", "--max-body", "0"}, "--max-body wants a positive size"},
      {{"--app-token", "T", "--max-body", "2T"}, "--max-body wants a positive size"},
      {{"--gateway-key", "K"}, "must start with"},
      {{"--app-token", "nv-T"}, "must be non-empty and not start"},
      {{}, "no token configured"},
      {{"--config", "/no/such/file.json"}, "cannot open config file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wantInError);
    auto options = dev::config::parseArgs(c.args);
    ASSERT_FALSE(options.has_value());
    EXPECT_NE(options.error().find(c.wantInError), std::string::npos) << options.error();
  }
}

TEST(Validate, RefusesInconsistentConfigs) {
  struct Case {
    const char* doc;
    const char* wantInError;
  };
  const Case cases[] = {
      {R"({"users": [{"name": "a", "app_tokens": ["t", "t"]}]})", "used twice"},
      {R"({"users": [{"name": "a", "app_tokens": ["t"]}], "spaces": [{"name": "s", "owner": "b"}]})",
       "unknown owner"},
      {R"({"users": [{"name": "a", "app_tokens": ["t"]}],
           "spaces": [{"name": "s", "owner": "a", "members": [{"user": "a", "role": "boss"}]}]})",
       "role"},
      {R"({"users": [{"name": "a", "app_tokens": ["t"]}], "spaces": [{"name": "../s", "owner": "a"}]})",
       "not valid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wantInError);
    auto config = dev::config::parseConfig(json::parse(c.doc));
    // Parsing has to succeed here, which proves that the refusal below comes from validate.
    ASSERT_TRUE(config.has_value()) << config.error();
    auto ok = dev::config::validate(*config);
    ASSERT_FALSE(ok.has_value());
    EXPECT_NE(ok.error().find(c.wantInError), std::string::npos) << ok.error();
  }
  // A user without a name is already refused by parseConfig, before validate could see it.
  EXPECT_FALSE(dev::config::parseConfig(json::parse(R"({"users": [{"app_tokens": []}]})")).has_value());
}

}  // namespace
