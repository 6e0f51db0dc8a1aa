// URL pieces the transport needs: the origin, and resolving a redirect target.
#pragma once

#include <optional>
#include <string>

namespace vx::net {

struct UrlParts {
  std::string scheme;  // lower case
  std::string host;    // lower case, without brackets
  std::string port;    // explicit or the scheme's default
};

std::optional<UrlParts> parseUrl(const std::string& url);
// Same scheme, host and port.
bool sameOrigin(const std::string& a, const std::string& b);
// `location` resolved against `base`; nullopt when it cannot be parsed.
std::optional<std::string> resolveReference(const std::string& base, const std::string& location);

}  // namespace vx::net
