// Winsock's error codes read as Linux's words, so a network error reads the same everywhere.
#ifdef _WIN32

#include "net/socket_error.h"

#include <winsock2.h>

#include <gtest/gtest.h>

#include "base/win32.h"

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

}  // namespace
}  // namespace vx::net

#endif
