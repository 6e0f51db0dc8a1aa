// Proxy selection. libcurl reads the proxy variables itself, but not with the rules users of
// such tools expect (upper-case HTTP_PROXY, loopback exemption), so we decide and tell it.
#include "net/proxy.h"

#include "base/env.h"
#include "base/variables.h"
#include "net/url.h"
#include "text/strings.h"

namespace vx::net {

namespace {

std::string envAny(const char* upper, const char* lower) {
  std::string v = getEnv(upper);
  return v.empty() ? getEnv(lower) : v;
}

bool isLoopback(const std::string& host) {
  return host == "localhost" || text::startsWith(host, "127.") || host == "::1" ||
         (host.size() > 10 && host.ends_with(".localhost"));
}

// One NO_PROXY entry: "*", a host, ".domain" or "domain" (matching subdomains too), each
// optionally with ":port".
bool entryMatches(std::string entry, const UrlParts& url) {
  entry = text::toLower(text::trim(entry));
  if (entry.empty()) return false;
  if (entry == "*") return true;
  if (entry.front() != '[') {
    size_t colon = entry.rfind(':');
    if (colon != std::string::npos && entry.find(':') == colon) {
      if (entry.substr(colon + 1) != url.port) return false;
      entry.resize(colon);
    }
  } else if (size_t close = entry.find(']'); close != std::string::npos) {
    if (close + 1 < entry.size() && entry[close + 1] == ':' && entry.substr(close + 2) != url.port)
      return false;
    entry = entry.substr(1, close - 1);
  }
  if (entry.front() == '.') entry.erase(0, 1);
  return url.host == entry || url.host.ends_with("." + entry);
}

}  // namespace

std::string proxyFor(const std::string& url) {
  auto parts = parseUrl(url);
  if (!parts || isLoopback(parts->host)) return "";
  for (const std::string& entry : text::split(envAny(env::kNoProxy, env::kNoProxyLower), ',')) {
    if (entryMatches(entry, *parts)) return "";
  }
  if (parts->scheme == "https") return envAny(env::kHttpsProxy, env::kHttpsProxyLower);
  if (parts->scheme == "http") return envAny(env::kHttpProxy, env::kHttpProxyLower);
  return "";
}

}  // namespace vx::net
