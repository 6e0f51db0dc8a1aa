// The texts of failures the platform's transport reports below libcurl: socket errors and, on
// Windows, Schannel's certificate checks. Each reads as it does on Linux where the two mean the
// same, so that a message, and what a user or an agent does about it, is the same everywhere.
#pragma once

#include <string>
#include <string_view>

namespace vx::net {

// The text of an error the system's sockets reported (libcurl's CURLINFO_OS_ERRNO). On POSIX
// systems the C library's text for the errno. On Windows the Winsock codes a connection meets
// read as the words Linux uses for them ("Connection refused"); other codes read as Windows
// describes them.
std::string socketErrorText(long code);

// libcurl's own account of a failed TLS handshake, as a user can act on it. On Windows,
// Schannel's certificate verdicts read as OpenSSL's do on Linux ("SSL certificate problem: unable
// to get local issuer certificate"); any other text, and every text elsewhere, is kept.
std::string tlsErrorText(std::string_view detail);

}  // namespace vx::net
