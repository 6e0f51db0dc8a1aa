// `login` and `logout` as the user sees them: the session check on the wire, the candidates
// tried, every failure form, the stored credentials and their removal.
#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#include "loopback_server.h"
#include "run_in_process.h"

namespace vx::test {
namespace {

namespace fs = std::filesystem;

// Runs login and logout in-process with a temporary home, and with loopback servers standing for
// the environments that check a token. A login test registers the answer to the session check,
// runs the command, then compares the output, the recorded requests and the credentials file. A
// failed login must leave that file as it was, or absent. The logout tests reuse the login fixture
// and start from files they write themselves.
constexpr const char* kSession = "/api/v1/cli/session";
constexpr const char* kAccepted = R"({"success":true,"usercode":"u-1"})";
constexpr const char* kUnauthorized = R"({"message":"unknown token"})";

// The first line of stderr when every candidate failed; `failures` is the joined list.
std::string allFailed(const std::string& failures) {
  // Each candidate adds an entry of the form "name: cause", and entries are joined with "; ", as
  // in "prod: unknown token (...); test: token rejected (...)".
  return "Error: token 校验不通过：已尝试所有候选环境均失败（" + failures + "）";
}

// Without a newline find gives npos, and substr then returns the whole string.
std::string firstLine(const std::string& s) { return s.substr(0, s.find('\n')); }

// GoogleTest builds a new fixture for each test, so files and recorded requests carry over between
// the cases of one test but not between tests.
class LoginE2E : public ::testing::Test {
 protected:
  TempDir home;
  LoopbackServer server;
  // Initialized from home, so it must stay declared after it.
  fs::path credentials = home.path() / ".config" / "vx" / "credentials";

  // Adds no base URL of its own: a test passes --base-url or VX_BASE_URL, or gets the default
  // candidates.
  RunResult run(const std::vector<std::string>& args, RunOptions options = {}) {
    return runInProcess(home.path(), args, options);
  }

  // The failure line begins with the list `failures` and ends the list with the platform's words.
  static void expectFailureStartsWith(const RunResult& r, const std::string& failures) {
    const std::string line = firstLine(r.err);
    const std::string whole = allFailed(failures);
    // The closing bracket takes three bytes in UTF-8, so the cut uses its size in bytes and not
    // one character.
    EXPECT_TRUE(line.starts_with(whole.substr(0, whole.size() - std::string("）").size()))) << r;
    EXPECT_TRUE(line.ends_with("）")) << r;
    // A longer line proves that some wording follows the given cause; without this check an empty
    // one would pass.
    EXPECT_GT(line.size(), whole.size()) << r;
  }

  // env is the candidate that accepted the token; with an explicit base URL these tests expect
  // prod.
  std::string loggedIn(const std::string& env) const {
    return "Logged in. APPTOKEN saved to " + shownPath(credentials) + " (env=" + env + ")\n";
  }
};

TEST_F(LoginE2E, StoresTokenAfterSessionCheck) {
  struct Case {
    std::string token;
    std::string basePath;  // below the server's address
    std::string credentialHeader, otherHeader;
  };
  // Each token must arrive in its own header with the other header absent, yet both are stored
  // under the same apptoken key.
  const Case cases[] = {
      {"app-token-1", "", "Apptoken", "Nuvo-Token"},
      {"nv-gateway-1", "/gw/space", "Nuvo-Token", "Apptoken"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    server.on("GET", c.basePath + kSession, reply(200, kAccepted));
    // An older, more open file with lines of its own is replaced whole.
    home.write(".config/vx/credentials", "appkey=k\nnuvo_token=n\napptoken=old\n");
    // Starting from 0644 gives the 0600 check below its meaning: a rewrite that kept the old mode
    // would fail it.
    fs::permissions(credentials, fs::perms(0644));

    // The spaces around the token and the slash after the base must be gone from the header, the
    // path and the stored file.
    RunResult r = run({"login", " " + c.token + " ", "--base-url", server.url() + c.basePath + "/"});
    ASSERT_EQ(r.status, 0) << r;
    EXPECT_EQ(r.out, loggedIn("prod"));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(readFile(credentials), "apptoken=" + c.token + "\napp_env=prod\n");
    // wine keeps no Windows access list; the Windows test program checks vx's.
    if (!windowsVxUnderTest()) {
      EXPECT_EQ(fs::status(credentials).permissions() & fs::perms::mask, fs::perms(0600));
    }

    // The server keeps the requests of earlier cases, so the last one belongs to this case.
    RecordedRequest req = server.requests().back();
    EXPECT_EQ(req.method, "GET");
    EXPECT_EQ(req.path, c.basePath + kSession);
    EXPECT_EQ(req.header("Accept"), "application/json");
    EXPECT_EQ(req.header(c.credentialHeader), c.token);
    // The headers container is keyed by lower-case names, hence the respelling.
    EXPECT_EQ(req.headers.count(c.credentialHeader == "Apptoken" ? "apptoken" : "nuvo-token"), 1u);
    EXPECT_FALSE(req.hasHeader(c.otherHeader));
    EXPECT_FALSE(req.hasHeader("User-Agent"));
    EXPECT_EQ(req.body, "");
  }
}

TEST_F(LoginE2E, ReportsEachFailureAndKeepsOldCredentials) {
  // The address as messages show it, without the trailing slashes given on the command line below.
  const std::string probe = server.url() + kSession;
  struct Case {
    const char* name;
    Reply answer;
    std::string cause;  // after "prod: "
    bool exact;         // false: the cause goes on in the platform's wording
  };
  // The first three cases show where the reason is taken from: code and detail together win over
  // message, and error.message serves when neither is there. A 200 reply still counts as a
  // rejection if success is false or usercode is empty. HTML gets the gateway wording with status
  // 502, but with status 200 it is a decoding failure.
  const Case cases[] = {
      {"EnvelopeCodeAndDetail",
       reply(401, R"({"code":"E_AUTH","detail":"token expired","message":"ignored"})"),
       "E_AUTH: token expired (" + probe + ")", true},
      {"EnvelopeMessage", reply(401, kUnauthorized), "unknown token (" + probe + ")", true},
      {"EnvelopeInnerError", reply(401, R"({"error":{"message":"inner reason"}})"),
       "inner reason (" + probe + ")", true},
      {"GatewayHtml", Reply{502, " \n<!DOCTYPE HTML><html>Bad Gateway</html>", "text/html", {}},
       "HTTP 502 from gateway (upstream unavailable or not deployed) (" + probe + ")", true},
      {"EmptyUsercode", reply(200, R"({"success":true,"usercode":""})"), "token rejected (" + probe + ")",
       true},
      {"NotSuccess", reply(200, R"({"success":false,"usercode":"u-1"})"), "token rejected (" + probe + ")",
       true},
      {"NotJson", Reply{200, "<!doctype html>", "text/html", {}}, "decode session response: ", false},
  };
  const std::string old = "apptoken=old\napp_env=prod\n";
  home.write(".config/vx/credentials", old);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.on("GET", kSession, c.answer);
    // Requests add up over the cases, so each one checks for an increase of exactly one.
    const size_t before = server.requests().size();
    // Trailing slashes are dropped from the probe URL; one explicit base is one candidate.
    RunResult r = run({"login", "app-token-1", "--base-url", server.url() + "///"});
    EXPECT_EQ(r.status, 3) << r;
    EXPECT_EQ(r.out, "");
    if (c.exact) {
      EXPECT_EQ(firstLine(r.err), allFailed("prod: " + c.cause)) << r;
    } else {
      expectFailureStartsWith(r, "prod: " + c.cause);
    }
    // The usage text follows the error, which is why the message itself is compared through
    // firstLine.
    EXPECT_NE(r.err.find("Usage:\n  vx login <token> [flags]"), std::string::npos) << r;
    EXPECT_EQ(readFile(credentials), old);
    ASSERT_EQ(server.requests().size(), before + 1);
    EXPECT_EQ(server.requests().back().path, kSession);
  }
}

TEST_F(LoginE2E, UnreachableCandidate) {
  // Nothing is expected to listen on port 1, so the connection fails. The reason is worded by the
  // platform, so only the part before it is compared.
  RunResult r = run({"login", "app-token-1", "--base-url", "http://127.0.0.1:1"});
  EXPECT_EQ(r.status, 3) << r;
  expectFailureStartsWith(r, "prod: session check failed: Get \"http://127.0.0.1:1/api/v1/cli/session\": ");
  EXPECT_FALSE(fs::exists(credentials));
}

TEST_F(LoginE2E, SessionCheckNeverFollowsOtherSchemes) {
  // libcurl itself can speak gopher, so the refusal has to come from vx's own rules. The message
  // names the redirect target and not the address first asked.
  const std::string target = "gopher://127.0.0.1:1/x";
  server.on("GET", kSession, Reply{302, "", "text/plain", {{"Location", target}}});
  RunResult r = run({"login", "app-token-1", "--base-url", server.url()});
  EXPECT_EQ(r.status, 3) << r;
  EXPECT_EQ(firstLine(r.err), allFailed("prod: session check failed: Get \"" + target +
                                        "\": unsupported protocol scheme \"gopher\""));
  EXPECT_FALSE(fs::exists(credentials));
}

TEST_F(LoginE2E, BlankTokenSendsNothing) {
  // No base URL is given, so both default candidates appear in the message, each failing on the
  // blank token before a request is made.
  RunResult r = run({"login", "   "});
  EXPECT_EQ(r.status, 3) << r;
  EXPECT_EQ(firstLine(r.err), allFailed("prod: base URL and token are required; "
                                        "test: base URL and token are required"));
  EXPECT_FALSE(fs::exists(credentials));
}

TEST_F(LoginE2E, FlagBeatsVariableForBaseURL) {
  server.on("GET", kSession, reply(200, kAccepted));
  struct Case {
    const char* name;
    std::string flag, variable;
  };
  // The unused source must not matter: in the first case the variable points to a port where login
  // would fail. In the second the flag is blank, and the variable is used after its spaces and
  // trailing slash are dropped.
  const Case cases[] = {
      {"NonBlankFlagWins", server.url(), "http://127.0.0.1:1"},
      {"BlankFlagFallsBack", "  ", " " + server.url() + "/ "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = server.requests().size();
    RunOptions options;
    options.env = {{"VX_BASE_URL", c.variable}};
    RunResult r = run({"login", "app-token-1", "--base-url", c.flag}, options);
    EXPECT_EQ(r.status, 0) << r;
    EXPECT_EQ(r.out, loggedIn("prod"));
    EXPECT_EQ(server.requests().size(), before + 1);
  }
}

// Without an explicit base, prod is tried first and test only when prod refused the token.
TEST_F(LoginE2E, DefaultCandidatesProdThenTest) {
  if (windowsVxUnderTest()) GTEST_SKIP() << kBuiltInAddresses;
  // The command gets no address in this test, so the servers must listen on the very ports that
  // the tested program has as its defaults.
  const std::string prodProbe = "http://127.0.0.1:" + std::to_string(VX_TEST_PROD_PORT) + kSession;
  const std::string testProbe = "http://127.0.0.1:" + std::to_string(VX_TEST_TEST_PORT) + kSession;
  struct Case {
    const char* name;
    std::string token, path;
    Reply prodAnswer, testAnswer;
    std::optional<std::string> env;  // nullopt: every candidate fails
    size_t testRequests;
    std::string failures;
  };
  // In ProdAcceptsTestUntouched the test server would accept too, so a wrong order would show up
  // both as env=test and in the request count. An nv- token without a base URL is checked below
  // /gw/space, an app- token directly at the session path.
  const Case cases[] = {
      {"ProdRejectsTestAccepts", "app-1", kSession, reply(401, kUnauthorized), reply(200, kAccepted), "test",
       1, ""},
      {"ProdAcceptsTestUntouched", "app-1", kSession, reply(200, kAccepted), reply(200, kAccepted), "prod", 0,
       ""},
      {"GatewayKeyOnGatewayPath", "nv-key-1", std::string("/gw/space") + kSession, reply(401, kUnauthorized),
       reply(200, kAccepted), "test", 1, ""},
      {"BothReject", "app-1", kSession, reply(401, kUnauthorized), reply(200, R"({"success":false})"),
       std::nullopt, 1, "prod: unknown token (" + prodProbe + "); test: token rejected (" + testProbe + ")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The home is shared by the cases, so a file stored by an earlier success would break the
    // absence check of BothReject. Removing a file that does not exist is no error.
    fs::remove(credentials);
    // Both servers live for one pass of the loop, because the next pass needs the same fixed ports
    // again.
    LoopbackServer prod(VX_TEST_PROD_PORT);
    LoopbackServer test(VX_TEST_TEST_PORT);
    prod.on("GET", c.path, c.prodAnswer);
    test.on("GET", c.path, c.testAnswer);

    RunResult r = run({"login", c.token});
    EXPECT_EQ(prod.requests().size(), 1u);
    EXPECT_EQ(test.requests().size(), c.testRequests);
    for (const RecordedRequest& req : test.requests()) EXPECT_EQ(req.path, c.path);
    if (c.env) {
      EXPECT_EQ(r.status, 0) << r;
      EXPECT_EQ(r.out, loggedIn(*c.env));
      EXPECT_EQ(readFile(credentials), "apptoken=" + c.token + "\napp_env=" + *c.env + "\n");
    } else {
      EXPECT_EQ(r.status, 3) << r;
      EXPECT_EQ(firstLine(r.err), allFailed(c.failures));
      EXPECT_FALSE(fs::exists(credentials));
    }
  }
}

class LogoutE2E : public LoginE2E {};

TEST_F(LogoutE2E, RemovesOnlyCredentials) {
  home.write(".config/vx/credentials", "apptoken=a\napp_env=prod\n");
  // A neighbour in the same folder, which shows that logout removes neither the folder nor other
  // settings.
  home.write(".config/vx/agent", "codex\n");

  RunResult first = run({"logout"});
  EXPECT_EQ(first.status, 0) << first;
  EXPECT_EQ(first.out, "Logged out. Credentials removed.\n");
  EXPECT_EQ(first.err, "");
  EXPECT_FALSE(fs::exists(credentials));
  EXPECT_TRUE(fs::exists(home.path() / ".config" / "vx" / "agent"));

  // Logging out twice is no failure: the status stays 0 and only the message changes.
  RunResult second = run({"logout"});
  EXPECT_EQ(second.status, 0) << second;
  EXPECT_EQ(second.out, "Already logged out.\n");
  EXPECT_EQ(second.err, "");
}

TEST_F(LogoutE2E, ReportsRefusedRemoval) {
  // Writing a file below the path turns credentials itself into a folder that is not empty.
  // Removing it as a file then fails even for root, whom file permissions would not stop.
  home.write(".config/vx/credentials/stray", "");
  RunResult r = run({"logout"});
  EXPECT_EQ(r.status, 3) << r;
  EXPECT_EQ(r.out, "");
  // Windows refuses to remove a folder as a file in words of its own.
  if (windowsVxUnderTest()) {
    EXPECT_TRUE(firstLine(r.err).starts_with("Error: remove " + shownPath(credentials) + ": ")) << r;
  } else {
    EXPECT_EQ(firstLine(r.err), "Error: remove " + credentials.string() + ": Directory not empty");
  }
  EXPECT_NE(r.err.find("Usage:\n  vx logout"), std::string::npos) << r;
}

// A check that a redirect took to another origin proves nothing: that origin never saw the token,
// so its acceptance is no acceptance, and nothing is stored.
TEST_F(LoginE2E, SessionCheckEndingOnAnotherOriginFails) {
  // The same host on another port is already another origin.
  LoopbackServer elsewhere;
  // This server accepts the session, so only the origin check can make the login fail.
  elsewhere.on("GET", kSession, reply(200, kAccepted));
  server.on("GET", kSession, Reply{302, "", "text/plain", {{"Location", elsewhere.url() + kSession}}});

  RunResult r = run({"login", "app-token-1", "--base-url", server.url()});
  EXPECT_EQ(r.status, 3) << r;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(firstLine(r.err), allFailed("prod: session check redirected to another origin (" +
                                        elsewhere.url() + kSession + ")"));
  EXPECT_FALSE(fs::exists(credentials));
  // The redirect is still followed once, but the token header is left out of the request to the
  // new origin.
  ASSERT_EQ(elsewhere.requests().size(), 1u);
  EXPECT_FALSE(elsewhere.requests()[0].hasHeader("Apptoken"));
}

// A login killed before its rename leaves the token in a temporary file beside the credentials
// path; logging out removes it, and says so.
TEST_F(LogoutE2E, RemovesLeftoversOfAnInterruptedLogin) {
  // No credentials file exists in this test, so the leftover alone must turn the answer from
  // "Already logged out." into a removal.
  const fs::path leftover = home.path() / ".config/vx/.credentials.tmp-Ab12Cd";
  home.write(".config/vx/.credentials.tmp-Ab12Cd", "apptoken=a\napp_env=prod\n");
  RunResult first = run({"logout"});
  EXPECT_EQ(first.status, 0) << first;
  EXPECT_EQ(first.out, "Logged out. Credentials removed.\n");
  EXPECT_EQ(first.err, "");
  EXPECT_FALSE(fs::exists(leftover));

  RunResult second = run({"logout"});
  EXPECT_EQ(second.out, "Already logged out.\n") << second;
}

}  // namespace
}  // namespace vx::test
