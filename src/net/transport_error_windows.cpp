// Winsock's codes, which the C runtime's strerror does not know, and Schannel's certificate
// verdicts as libcurl words them.
#include <winsock2.h>

#include <array>
#include <utility>

#include "base/win32.h"
#include "net/transport_error.h"

namespace vx::net {

namespace {

// The codes a connection meets, with glibc's text for the matching errno.
constexpr std::array<std::pair<long, const char*>, 13> kSocketErrors = {{
    {WSAEACCES, "Permission denied"},
    {WSAEADDRINUSE, "Address already in use"},
    {WSAEADDRNOTAVAIL, "Cannot assign requested address"},
    {WSAENETDOWN, "Network is down"},
    {WSAENETUNREACH, "Network is unreachable"},
    {WSAENETRESET, "Network dropped connection on reset"},
    {WSAECONNABORTED, "Software caused connection abort"},
    {WSAECONNRESET, "Connection reset by peer"},
    {WSAENOBUFS, "No buffer space available"},
    {WSAETIMEDOUT, "Connection timed out"},
    {WSAECONNREFUSED, "Connection refused"},
    {WSAEHOSTDOWN, "Host is down"},
    {WSAEHOSTUNREACH, "No route to host"},
}};

// The names Schannel's verdicts carry in libcurl's text, with OpenSSL's words for the same
// finding: the chain check (CERT_TRUST_*) when a CA file is given, the handshake (SEC_E_*,
// CRYPT_E_*) when the system's store decides.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kCertificateVerdicts = {{
    {"CERT_TRUST_IS_PARTIAL_CHAIN", "SSL certificate problem: unable to get local issuer certificate"},
    {"SEC_E_UNTRUSTED_ROOT", "SSL certificate problem: unable to get local issuer certificate"},
    {"CERT_TRUST_IS_UNTRUSTED_ROOT", "SSL certificate problem: self-signed certificate in certificate chain"},
    {"CERT_TRUST_IS_NOT_TIME_VALID", "SSL certificate problem: certificate has expired"},
    {"SEC_E_CERT_EXPIRED", "SSL certificate problem: certificate has expired"},
    {"CERT_TRUST_IS_REVOKED", "SSL certificate problem: certificate revoked"},
    {"CRYPT_E_REVOKED", "SSL certificate problem: certificate revoked"},
    {"SEC_E_WRONG_PRINCIPAL", "SSL: certificate subject name does not match target host name"},
}};

}  // namespace

std::string socketErrorText(long code) {
  for (const auto& [known, text] : kSocketErrors) {
    if (known == code) return text;
  }
  return win32::errorText(static_cast<unsigned long>(code));
}

std::string tlsErrorText(std::string_view detail) {
  if (!detail.starts_with("schannel: ")) return std::string(detail);
  // The host name check names the host, as OpenSSL's message does.
  constexpr std::string_view kNameCheck =
      "schannel: CertGetNameString() failed to match connection hostname (";
  constexpr std::string_view kNameCheckEnd = ") against server certificate names";
  if (detail.starts_with(kNameCheck) && detail.ends_with(kNameCheckEnd)) {
    const std::string_view host =
        detail.substr(kNameCheck.size(), detail.size() - kNameCheck.size() - kNameCheckEnd.size());
    return "SSL: no alternative certificate subject name matches target host name '" + std::string(host) +
           "'";
  }
  for (const auto& [name, text] : kCertificateVerdicts) {
    if (detail.find(name) != std::string_view::npos) return std::string(text);
  }
  return std::string(detail);
}

}  // namespace vx::net
