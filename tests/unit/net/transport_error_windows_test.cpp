// Winsock's codes and Schannel's certificate verdicts read as on Linux, so a network error reads
// the same everywhere.
#ifdef _WIN32

#include <winsock2.h>

#include <gtest/gtest.h>

#include "base/win32.h"
#include "net/transport_error.h"

namespace vx::net {
namespace {

TEST(SocketErrorText, WinsockCodesReadAsOnLinux) {
  EXPECT_EQ(socketErrorText(WSAECONNREFUSED), "Connection refused");
  EXPECT_EQ(socketErrorText(WSAETIMEDOUT), "Connection timed out");
  EXPECT_EQ(socketErrorText(WSAECONNRESET), "Connection reset by peer");
  EXPECT_EQ(socketErrorText(WSAEHOSTUNREACH), "No route to host");
  // Any other code as Windows describes it.
  EXPECT_EQ(socketErrorText(WSAEINVAL), win32::errorText(WSAEINVAL));
}

// libcurl's texts for Schannel's verdicts, as curl 7.88 words them.
TEST(TlsErrorText, SchannelVerdictsReadAsOpenSslWordsThem) {
  struct Case {
    const char* schannel;
    const char* want;
  };
  const Case cases[] = {
      {"schannel: CertGetCertificateChain trust error CERT_TRUST_IS_PARTIAL_CHAIN",
       "SSL certificate problem: unable to get local issuer certificate"},
      {"schannel: SEC_E_UNTRUSTED_ROOT (0x80090325) - The certificate chain was issued by an authority that "
       "is not trusted.",
       "SSL certificate problem: unable to get local issuer certificate"},
      {"schannel: CertGetCertificateChain trust error CERT_TRUST_IS_NOT_TIME_VALID",
       "SSL certificate problem: certificate has expired"},
      {"schannel: CertGetNameString() failed to match connection hostname (api.example) against server "
       "certificate names",
       "SSL: no alternative certificate subject name matches target host name 'api.example'"},
      {"schannel: CertGetCertificateChain error mask: 0x00000100",
       "schannel: CertGetCertificateChain error mask: 0x00000100"},
      {"Could not resolve host: api.example", "Could not resolve host: api.example"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.schannel);
    EXPECT_EQ(tlsErrorText(c.schannel), c.want);
  }
}

}  // namespace
}  // namespace vx::net

#endif
