// URL pieces: the origin and redirect targets the transport needs, and query values for callers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vx::net {

// What decides an origin.
struct UrlParts {
  std::string scheme;  // lower case
  std::string host;    // lower case, without brackets
  std::string port;    // explicit or the scheme's default
};

// The origin parts of an absolute `url`; nullopt when it cannot be parsed (or libcurl, which parses
// it, cannot be loaded).
std::optional<UrlParts> parseUrl(const std::string& url);
// Same scheme, host and port; false when either cannot be parsed.
bool sameOrigin(const std::string& a, const std::string& b);
// `location` resolved against `base`; nullopt when it cannot be parsed.
std::optional<std::string> resolveReference(const std::string& base, const std::string& location);

// `s` as one value of a URL query: unreserved characters stay, a space becomes "+", every other
// byte is percent-encoded with upper-case digits.
std::string queryEscape(std::string_view s);

}  // namespace vx::net
