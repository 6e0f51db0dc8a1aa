// Endpoints and the gateway key prefix baked in at build time.
#pragma once

#include <string_view>

namespace vx::config {

struct Defaults {
  std::string_view prodNativeURL;
  std::string_view testNativeURL;
  std::string_view devNativeURL;
  std::string_view prodGatewayURL;
  std::string_view nonprodGatewayURL;
  std::string_view prodGatewayAPIHost;
  std::string_view gatewayKeyPrefix;
};

// Defined in defaults.cpp, which each client executable compiles with its own endpoint set.
const Defaults& defaults();

}  // namespace vx::config
