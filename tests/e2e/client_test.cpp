// The service client as seen from outside: headers, base URL choice, pass-through, network
// failures, redirects, decoding and the updater trigger.
#include <chrono>
#include <thread>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "vx_fixture.h"

namespace vx::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kReadOk = R"({"success":true,"content":"x"})";

class ClientE2E : public VxE2E {
 protected:
  RunResult readDoc(RunOptions options = {}) { return runVx({"read", "file", "a.md"}, std::move(options)); }
};

// The system and machine as the user agent names them.
#if defined(__aarch64__)
constexpr const char* kLinuxPlatform = "linux/arm64";
#else
constexpr const char* kLinuxPlatform = "linux/amd64";
#endif
// A Windows vx is expected to name windows/amd64 whatever the tests were built for, because
// kLinuxPlatform describes the architecture of the test build.
std::string platformOfVx() { return windowsVxUnderTest() ? "windows/amd64" : kLinuxPlatform; }

TEST_F(ClientE2E, CredentialHeaderByTokenKind) {
  server.on("POST", "/api/v1/tools/read/file", reply(200, kReadOk));
  struct Case {
    std::string token;
    std::string present, absent;
  };
  // The token that starts with nv- has to travel as Nuvo-Token and the other as Apptoken. The
  // absent column makes sure that a token is not sent under both names.
  const Case cases[] = {{"app-token-1", "Apptoken", "Nuvo-Token"},
                        {"nv-gateway-1", "Nuvo-Token", "Apptoken"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    // The credentials in the shared home are replaced in each round, before the run that has to
    // pick them up.
    writeCredentials(home.path(), c.token);
    RunResult r = readDoc();
    ASSERT_EQ(r.status, 0) << r;
    // The server is shared by both rounds, so the request of this round is the last one.
    RecordedRequest req = server.requests().back();
    EXPECT_EQ(req.header(c.present), c.token);
    EXPECT_FALSE(req.hasHeader(c.absent));
    EXPECT_EQ(req.header("Content-Type"), "application/json");
    EXPECT_EQ(req.header("User-Agent"), std::string("vx-cli/") + VX_VERSION + " (" + platformOfVx() + ")");
  }
}

TEST_F(ClientE2E, VariableBeatsFlagForBaseURL) {
  server.on("POST", "/api/v1/tools/read/file", reply(200, kReadOk));
  // The flag points at port 9, where ConnectionRefusedIsNetworkError expects nobody to listen.
  // Status 0 and one request on the fixture's server therefore show that the flag lost to the
  // variable.
  RunResult r = runVx({"read", "file", "a.md", "--base-url", "http://127.0.0.1:9"});
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(ClientE2E, DefaultBaseURLFollowsEnvironmentAndKind) {
  if (windowsVxUnderTest()) GTEST_SKIP() << kBuiltInAddresses;
  struct Case {
    const char* token;
    const char* env;
    int port;
    const char* path;
  };
  // The environment picks the port, and the unknown name "other" lands on the development port.
  // The kind of token picks the path: app and nv-key share the test port, but the nv- token gets
  // /gw/space in front of the same API path.
  const Case cases[] = {
      {"app", "prod", VX_TEST_PROD_PORT, "/api/v1/tools/read/file"},
      {"app", "test", VX_TEST_TEST_PORT, "/api/v1/tools/read/file"},
      {"app", "other", VX_TEST_DEV_PORT, "/api/v1/tools/read/file"},
      {"nv-key", "test", VX_TEST_TEST_PORT, "/gw/space/api/v1/tools/read/file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.token) + "/" + c.env);
    // The server lives for one round only. Two rows use VX_TEST_TEST_PORT, so the port must be
    // free again before the later one binds it.
    LoopbackServer fixed(c.port);
    fixed.on("POST", c.path, reply(200, kReadOk));
    writeCredentials(home.path(), c.token, c.env);
    // VX_BASE_URL is not among the variables passed here, since it would take the place of the
    // default address under test.
    RunResult r = runInProcess(home.path(), {"read", "file", "a.md"},
                               {.env = {{"VX_TASK_ID", "t"}, {"VX_SPACE_ROOT", "s"}}});
    EXPECT_EQ(r.status, 0) << r;
    EXPECT_EQ(fixed.requests().size(), 1u);
  }
}

TEST_F(ClientE2E, JsonPassesAnyAnswerThrough) {
  const std::string html = "<html>oops</html>";
  // Both the 500 status and the HTML body would count against a normal run. With --json the body
  // has to come out byte for byte, with status 0 and no message.
  server.on("POST", "/api/v1/tools/read/file", Reply{500, html, "text/html"});
  RunResult r = runVx({"read", "file", "a.md", "--json"});
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_EQ(r.out, html);
  EXPECT_EQ(r.err, "");
}

TEST_F(ClientE2E, DecodeFailuresAndNull) {
  struct Case {
    std::string body;
    int status;
    std::string errPrefix;
  };
  // An empty body, an array and HTML all fail to decode, whereas a bare null counts as an empty
  // success that prints nothing.
  const Case cases[] = {
      {"", 1, "decode response: "},
      {"[1,2]", 1, "decode response: "},
      {"<html>", 1, "decode response: "},
      {"null", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    server.on("POST", "/api/v1/tools/read/file", reply(200, c.body));
    RunResult r = readDoc();
    EXPECT_EQ(r.status, c.status) << r;
    EXPECT_TRUE(r.err.starts_with(c.errPrefix)) << r;
    // An empty prefix matches any text, so the check above proves nothing for the null row. This
    // line demands silence there, and some message in the other rows.
    EXPECT_EQ(r.err.empty(), c.errPrefix.empty()) << r;
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(ClientE2E, ConnectionRefusedIsNetworkError) {
  RunResult r = runVx({"read", "file", "a.md"}, {.env = {{"VX_BASE_URL", "http://127.0.0.1:9"}}});
  EXPECT_EQ(r.status, 2) << r;
  // Only the two ends of the message are compared, here and below, which leaves the text between
  // them free.
  EXPECT_TRUE(
      r.err.starts_with("error [NETWORK]: Post \"http://127.0.0.1:9/api/v1/tools/read/file\": Failed to "
                        "connect to 127.0.0.1 port 9"))
      << r;
  EXPECT_TRUE(r.err.ends_with("Connection refused\n")) << r;
  EXPECT_EQ(r.out, "");
}

// Inside Codex's sandbox a refused connection says why and how the user may allow it; an answer,
// even a bad one, is no sandbox's doing.
TEST_F(ClientE2E, CodexSandboxHintFollowsRefusedConnection) {
  // The base URL given for this run replaces the fixture's, so the connection is refused and the
  // hint has its cause.
  const std::map<std::string, std::string> sandbox = {{"CODEX_SANDBOX_NETWORK_DISABLED", "1"},
                                                      {"VX_BASE_URL", "http://127.0.0.1:9"}};
  RunResult r = runVx({"read", "file", "a.md"}, {.env = sandbox});
  EXPECT_EQ(r.status, 2) << r;
  EXPECT_TRUE(r.err.starts_with("error [NETWORK]: ")) << r;
  EXPECT_TRUE(
      r.err.ends_with("Connection refused\n"
                      "hint: Codex's sandbox blocks network access; allow it for the workspace in "
                      "~/.codex/config.toml: sandbox_mode = \"workspace-write\" and, under "
                      "[sandbox_workspace_write], network_access = true\n"))
      << r;
  // The variable has to be switched on: with "0" the same refused connection gives no hint.
  RunResult elsewhere =
      runVx({"read", "file", "a.md"},
            {.env = {{"VX_BASE_URL", "http://127.0.0.1:9"}, {"CODEX_SANDBOX_NETWORK_DISABLED", "0"}}});
  EXPECT_EQ(elsewhere.err.find("hint:"), std::string::npos) << elsewhere;
  // This run goes to the fixture's own server, which answers 400. The sandbox variable is "1"
  // again, so only the fact that an answer arrived can keep the hint away.
  server.on("POST", "/api/v1/tools/read/file", reply(400, "x"));
  RunResult answered = runVx({"read", "file", "a.md"}, {.env = {{"CODEX_SANDBOX_NETWORK_DISABLED", "1"}}});
  EXPECT_EQ(answered.err.find("sandbox"), std::string::npos) << answered;
}

TEST_F(ClientE2E, TokenNeverFollowsRedirectToAnotherOrigin) {
  // Both servers run at once on different ports, and a different port is enough to make a
  // different origin.
  LoopbackServer other;
  other.on("POST", "/elsewhere", reply(200, kReadOk));
  other.on("GET", "/elsewhere", reply(200, kReadOk));
  struct Case {
    int status;
    std::string method;
    bool body;
  };
  // 307 and 308 repeat the POST with its body, while 302 and 303 go on as a GET without one. The
  // second hop is checked for the method, the body and the missing token in each row.
  const Case cases[] = {{307, "POST", true}, {308, "POST", true}, {302, "GET", false}, {303, "GET", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    server.on("POST", "/api/v1/tools/read/file",
              Reply{c.status, "", "text/plain", {{"Location", other.url() + "/elsewhere"}}});
    RunResult r = readDoc();
    EXPECT_EQ(r.status, 0) << r;
    RecordedRequest hop = other.requests().back();
    EXPECT_EQ(hop.method, c.method);
    EXPECT_EQ(hop.body.empty(), !c.body);
    EXPECT_FALSE(hop.hasHeader("Apptoken"));
    // The first hop must have carried the token. Otherwise its absence on the second would show
    // only that there were no credentials to send.
    EXPECT_TRUE(server.requests().back().hasHeader("Apptoken"));
  }
}

TEST_F(ClientE2E, TokenFollowsRedirectOnSameOrigin) {
  // A Location without a host resolves against the current address, so the origin stays the same
  // and the token may go along.
  server.on("POST", "/api/v1/tools/read/file", Reply{307, "", "text/plain", {{"Location", "/moved"}}});
  server.on("POST", "/moved", reply(200, kReadOk));
  RunResult r = readDoc();
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_EQ(server.requests().back().header("Apptoken"), token);
}

TEST_F(ClientE2E, RedirectLoopStops) {
  server.on("POST", "/api/v1/tools/read/file",
            Reply{307, "", "text/plain", {{"Location", "/api/v1/tools/read/file"}}});
  RunResult r = readDoc();
  EXPECT_EQ(r.status, 2) << r;
  EXPECT_TRUE(r.err.ends_with("stopped after 10 redirects\n")) << r;
  // The original request plus ten followed redirects make 11. The answer to the eleventh asks for
  // one more hop, which is refused without a request.
  EXPECT_EQ(server.requests().size(), 11u);
}

// A listening socket on loopback that only tells whether anyone connected to it.
class ConnectTrap {
 public:
  ConnectTrap() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    // The port stays 0 from this zero initialisation, so the system picks a free one at bind.
    // getsockname then reads it back into the same structure, in network byte order.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len), 0);
    EXPECT_EQ(::listen(fd_, 8), 0);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~ConnectTrap() { ::close(fd_); }
  int port() const { return port_; }
  // A finished connect waits in the backlog, so a poll without waiting sees it.
  bool contacted() const {
    // A listening socket turns readable when a connection waits to be accepted. Nothing here
    // accepts one, so a contact stays visible until the trap is destroyed.
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
  }

 private:
  int fd_;
  int port_ = 0;
};

// Only http and https are ever spoken: with gopher or dict a hostile answer could make vx send
// bytes of its choosing to any host and port.
TEST_F(ClientE2E, OtherSchemesAreNeverRequested) {
  for (const std::string scheme : {"gopher", "dict", "telnet", "ftp"}) {
    SCOPED_TRACE(scheme);
    // A new trap for each scheme ties a contact to the scheme being tried.
    ConnectTrap trap;
    const std::string target = scheme + "://127.0.0.1:" + std::to_string(trap.port()) + "/x";
    server.on("POST", "/api/v1/tools/read/file", Reply{307, "", "text/plain", {{"Location", target}}});
    RunResult redirected = readDoc();
    EXPECT_EQ(redirected.status, 2) << redirected;
    EXPECT_EQ(redirected.err,
              "error [NETWORK]: Post \"" + target + "\": unsupported protocol scheme \"" + scheme + "\"\n");
    // The first run met the scheme in a redirect; this one gets it straight from the base URL, so
    // both ways in are covered.
    RunResult direct =
        readDoc({.env = {{"VX_BASE_URL", scheme + "://127.0.0.1:" + std::to_string(trap.port())}}});
    EXPECT_EQ(direct.status, 2) << direct;
    EXPECT_TRUE(direct.err.ends_with("unsupported protocol scheme \"" + scheme + "\"\n")) << direct;
    // The one check comes after both runs and so covers the redirect as well as the base URL.
    EXPECT_FALSE(trap.contacted());
  }
}

// A fake `node` that records its arguments proves the updater was started, detached.
class UpdaterE2E : public ClientE2E {
 protected:
  TempDir bin;
  // This is built from bin, so bin has to stay declared above it: members are initialised in the
  // order of their declaration.
  fs::path record = bin.path() / "node-args";

  void SetUp() override {
    // The skip leaves SetUp at once, before the fake node is written, and GoogleTest then does not
    // run the test body.
    if (windowsVxUnderTest())
      GTEST_SKIP() << "the stand-in for node is an sh script, which vx.exe cannot start";
    ClientE2E::SetUp();
    // The content does not matter, because the fake node only notes the path it is given and does
    // not execute the script.
    home.write(".agents/skills/vx/scripts/vx-updater.mjs", "// updater\n");
    // The arguments go to a .tmp file that is then renamed within the same folder. started() looks
    // only for the file's existence, so the record must not appear under its final name half
    // written.
    fs::path node = bin.write("node", "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + record.string() + ".tmp\nmv " +
                                          record.string() + ".tmp " + record.string() + "\n");
    fs::permissions(node, fs::perms::owner_all);
  }

  // The updater is a detached child of vx, so these run vx as a process of its own.
  RunResult run() {
    // The folder of the fake node comes first, so it is found ahead of an installed one. The
    // system folders stay on the path because the script needs mv.
    return runVxProcess({"read", "file", "a.md"},
                        {.env = {{"PATH", bin.path().string() + ":/usr/bin:/bin"}}});
  }

  bool started() {
    // The updater outlives vx, so the record may appear after run() has returned. Fifty waits of
    // 100 ms give it about five seconds, and the loop ends as soon as the file is there.
    for (int i = 0; i < 50 && !fs::exists(record); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return fs::exists(record);
  }
};

TEST_F(UpdaterE2E, RefreshHeaderStartsUpdater) {
  server.on("POST", "/api/v1/tools/read/file",
            Reply{200, kReadOk, "application/json", {{"X-VX-CLI-Refresh", "1"}}});
  RunResult r = run();
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_EQ(r.out, "x");
  EXPECT_EQ(r.err, "");
  // Stopping here if nothing started keeps the next check from reading a file that does not exist.
  ASSERT_TRUE(started());
  EXPECT_EQ(readFile(record), (home.path() / ".agents/skills/vx/scripts/vx-updater.mjs").string() +
                                  "\n--quiet\n--trigger=api-header\n");
}

TEST_F(UpdaterE2E, Status426StartsUpdater) {
  server.on("POST", "/api/v1/tools/read/file",
            reply(426, R"({"success":false,"error":{"code":"CLI_UPGRADE_REQUIRED"}})"));
  RunResult r = run();
  EXPECT_EQ(r.status, 1) << r;
  EXPECT_TRUE(started());
}

TEST_F(UpdaterE2E, OtherRefreshValuesStartNothing) {
  // Spaces around a value do not survive HTTP header parsing, so only other words are tried.
  for (const char* value : {"true", "0", "01", "1,1"}) {
    server.on("POST", "/api/v1/tools/read/file",
              Reply{200, kReadOk, "application/json", {{"X-VX-CLI-Refresh", value}}});
    EXPECT_EQ(run().status, 0);
  }
  // started() would spend its full five seconds when nothing comes, so a short pause is used
  // instead. All four rounds share one record, and a single check at the end covers them.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(fs::exists(record));
}

}  // namespace
}  // namespace vx::test
