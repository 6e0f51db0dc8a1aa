// The endpoint set this executable was built with.
#include "config/defaults.h"

namespace vx::config {

const Defaults& defaults() {
  static const Defaults kDefaults{VX_PROD_NATIVE_URL,   VX_TEST_NATIVE_URL,     VX_DEV_NATIVE_URL,
                                  VX_PROD_GATEWAY_URL,  VX_NONPROD_GATEWAY_URL, VX_PROD_GATEWAY_API_HOST,
                                  VX_GATEWAY_KEY_PREFIX};
  return kDefaults;
}

}  // namespace vx::config
