// Endpoints and the gateway key prefix baked in at build time.
#pragma once

#include <string_view>

namespace vx::config {

// The default base URLs (native ones without a path, gateway ones ending in "/gw/space"), the
// production gateway API host (an environment marker only) and the gateway key prefix.
struct Defaults {
  std::string_view prodNativeURL;
  std::string_view testNativeURL;
  std::string_view devNativeURL;
  std::string_view prodGatewayURL;
  std::string_view nonprodGatewayURL;
  std::string_view prodGatewayAPIHost;
  std::string_view gatewayKeyPrefix;
};

// The endpoint set of this executable. Defined in defaults.cpp, which each client executable
// compiles with its own values.
const Defaults& defaults();

}  // namespace vx::config
