// Proxy choice from the usual environment variables, resolved here and handed to libcurl.
#pragma once

#include <string>

namespace vx::net {

// The proxy for `url`: HTTPS_PROXY/https_proxy for https, HTTP_PROXY/http_proxy for http, none
// when NO_PROXY/no_proxy matches the host or the host is a loopback address. Empty means direct.
std::string proxyFor(const std::string& url);

}  // namespace vx::net
