/*
 * Words socket errnos through strerror and copies TLS details into strings unchanged.
 */
#include <cstring>

#include "net/transport_error.h"

namespace vx::net {

std::string socketErrorText(long code) { return std::strerror(static_cast<int>(code)); }

std::string tlsErrorText(std::string_view detail) { return std::string(detail); }

}  // namespace vx::net
