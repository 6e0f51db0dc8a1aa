// URL parsing through libcurl's URL API, and query escaping.
#include "net/url.h"

#include <memory>

#include "net/curl_api.h"
#include "text/strings.h"

namespace vx::net {

namespace {

using UrlHandle = std::unique_ptr<CURLU, decltype(&curl::urlCleanup)>;

// Any scheme parses: which ones libcurl was built with must not change how a URL reads, and the
// sender refuses all but http and https with a message that names the scheme.
constexpr unsigned kAnyScheme = CURLU_NON_SUPPORT_SCHEME;

std::optional<std::string> part(CURLU* u, CURLUPart which, unsigned flags = 0) {
  char* value = nullptr;
  if (curl::urlGet(u, which, &value, flags) != CURLUE_OK) return std::nullopt;
  std::string out(value);
  curl::free(value);
  return out;
}

}  // namespace

std::optional<UrlParts> parseUrl(const std::string& url) {
  UrlHandle u(curl::urlInit(), curl::urlCleanup);
  if (!u || curl::urlSet(u.get(), CURLUPART_URL, url.c_str(), kAnyScheme) != CURLUE_OK) return std::nullopt;
  auto scheme = part(u.get(), CURLUPART_SCHEME);
  auto host = part(u.get(), CURLUPART_HOST);
  auto port = part(u.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!scheme || !host) return std::nullopt;
  std::string h = text::toLower(*host);
  if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  return UrlParts{text::toLower(*scheme), h, port.value_or("")};
}

bool sameOrigin(const std::string& a, const std::string& b) {
  auto pa = parseUrl(a);
  auto pb = parseUrl(b);
  return pa && pb && pa->scheme == pb->scheme && pa->host == pb->host && pa->port == pb->port;
}

std::optional<std::string> resolveReference(const std::string& base, const std::string& location) {
  UrlHandle u(curl::urlInit(), curl::urlCleanup);
  if (!u || curl::urlSet(u.get(), CURLUPART_URL, base.c_str(), kAnyScheme) != CURLUE_OK) return std::nullopt;
  // Setting a relative URL on a handle that holds an absolute one resolves it.
  if (curl::urlSet(u.get(), CURLUPART_URL, location.c_str(), kAnyScheme) != CURLUE_OK) return std::nullopt;
  return part(u.get(), CURLUPART_URL);
}

std::string queryEscape(std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '_' || c == '.' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

}  // namespace vx::net
