// HTTPS: which certificate authorities a request trusts, set the way users of curl and OpenSSL set
// them, with certificate and host name checks always on.
#include <gtest/gtest.h>

#include "tls_server.h"
#include "vx_fixture.h"

namespace vx::test {
namespace {

constexpr const char* kTlsReadOk = R"({"success":true,"content":"x"})";

class TlsE2E : public VxE2E {
 protected:
  TestCa ca;     // trusted only where a test names it
  TestCa other;  // trusted by nobody
  TlsServer tls{ca.issue("IP:127.0.0.1"), reply(200, kTlsReadOk)};

  RunResult readOver(const TlsServer& server, std::map<std::string, std::string> env) {
    env["VX_BASE_URL"] = server.url();
    return runVx({"read", "file", "a.md"}, {.env = std::move(env)});
  }

  std::string networkError(const TlsServer& server, const std::string& detail) const {
    return "error [NETWORK]: Post \"" + server.url() + "/api/v1/tools/read/file\": " + detail + "\n";
  }
};

TEST_F(TlsE2E, EachSettingTrustsItsAuthority) {
  if (windowsVxUnderTest()) {
    GTEST_SKIP() << "vx.exe's Schannel matches a certificate to DNS names only, and this server is 127.0.0.1";
  }
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
  };
  const Case cases[] = {
      {"SSL_CERT_FILE", {{"SSL_CERT_FILE", ca.file()}}},
      {"SSL_CERT_DIR", {{"SSL_CERT_DIR", ca.folder()}}},
      {"CURL_CA_BUNDLE", {{"CURL_CA_BUNDLE", ca.file()}}},
      {"CURL_CA_BUNDLE beats an untrusting SSL_CERT_FILE",
       {{"CURL_CA_BUNDLE", ca.file()}, {"SSL_CERT_FILE", other.file()}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = readOver(tls, c.env);
    EXPECT_EQ(r.status, 0) << r;
    EXPECT_EQ(r.out, "x");
  }
  EXPECT_EQ(tls.answered(), 4);
}

// With no setting, the system's hashed folder is what counts: here one holding the test CA alone,
// and no bundle, mounted over /etc/ssl/certs in a mount namespace of the test's own.
TEST_F(TlsE2E, NoSettingTrustsTheSystemFolderAlone) {
  const std::vector<std::string> isolated = {"--mount", "--map-root-user"};
  RunOptions unshare{.binary = "/usr/bin/unshare"};
  std::vector<std::string> probe = isolated;
  probe.push_back("true");
  if (runProgram(home.path(), probe, unshare).status != 0) GTEST_SKIP() << "no mount namespace for this user";

  std::vector<std::string> args = isolated;
  args.insert(args.end(), {"sh", "-c", "mount --bind \"$0\" /etc/ssl/certs && exec \"$@\"",
                           ca.folder().string(), VX_COMMAND, "read", "file", "a.md"});
  unshare.env["VX_BASE_URL"] = tls.url();
  RunResult r = runVxProcess(args, unshare);
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_EQ(r.out, "x");
}

TEST_F(TlsE2E, UnverifiedCertificateIsNetworkError) {
  const std::string unknownIssuer = "SSL certificate problem: unable to get local issuer certificate";
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
  };
  const Case cases[] = {
      {"SystemTrustOnly", {}},
      {"AnotherAuthority", {{"SSL_CERT_FILE", other.file()}}},
      // The curl tool reads SSL_CERT_FILE and SSL_CERT_DIR only when CURL_CA_BUNDLE is unset.
      {"CURL_CA_BUNDLE hides SSL_CERT_FILE",
       {{"CURL_CA_BUNDLE", other.file()}, {"SSL_CERT_FILE", ca.file()}}},
      {"CURL_CA_BUNDLE hides SSL_CERT_DIR",
       {{"CURL_CA_BUNDLE", other.file()}, {"SSL_CERT_DIR", ca.folder()}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // wine's Schannel trusts any certificate when no CA file is named.
    if (windowsVxUnderTest() && c.env.empty()) continue;
    RunResult r = readOver(tls, c.env);
    EXPECT_EQ(r.status, 2) << r;
    EXPECT_EQ(r.err, networkError(tls, unknownIssuer));
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(tls.answered(), 0);
}

TEST_F(TlsE2E, CertificateForAnotherHostIsNetworkError) {
  TlsServer elsewhere{ca.issue("DNS:elsewhere.test"), reply(200, kTlsReadOk)};
  RunResult r = readOver(elsewhere, {{"SSL_CERT_FILE", ca.file()}});
  EXPECT_EQ(r.status, 2) << r;
  EXPECT_EQ(r.err, networkError(elsewhere,
                                "SSL: no alternative certificate subject name matches target host name "
                                "'127.0.0.1'"));
  EXPECT_EQ(elsewhere.answered(), 0);
}

}  // namespace
}  // namespace vx::test
