// Winsock's codes: the C runtime's strerror knows none of them.
#include "net/socket_error.h"

#include <winsock2.h>

#include <array>
#include <utility>

#include "base/win32.h"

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

}  // namespace

std::string socketErrorText(long code) {
  for (const auto& [known, text] : kSocketErrors) {
    if (known == code) return text;
  }
  return win32::errorText(static_cast<unsigned long>(code));
}

}  // namespace vx::net
