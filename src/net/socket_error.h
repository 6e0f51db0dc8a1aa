// The text of an error the system's sockets reported, as libcurl hands it on.
#pragma once

#include <string>

namespace vx::net {

// On POSIX systems the C library's text for the errno. On Windows the Winsock codes a connection
// meets read as the words Linux uses for them ("Connection refused"), so that a network error
// reads the same on every platform; other codes read as Windows describes them.
std::string socketErrorText(long code);

}  // namespace vx::net
