/*
 * Words a socket errno through strerror, after narrowing it to int.
 */
#include "net/socket_error.h"

#include <cstring>

namespace vx::net {

std::string socketErrorText(long code) { return std::strerror(static_cast<int>(code)); }

}  // namespace vx::net
