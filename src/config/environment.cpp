// Token kinds, application environments and base URLs.
#include "config/environment.h"

#include "config/credentials.h"
#include "config/defaults.h"
#include "text/strings.h"

namespace vx::config {

using text::toLower;
using text::trim;

namespace {

// The host of a URL as the marker rule compares it: host and port, no user info.
std::string hostOf(std::string_view url) {
  size_t scheme = url.find("://");
  if (scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
  url = url.substr(0, url.find_first_of("/?#"));
  size_t at = url.rfind('@');
  if (at != std::string_view::npos) url.remove_prefix(at + 1);
  return std::string(url);
}

bool containsMarker(const std::string& s, std::string_view marker) {
  return !marker.empty() && s.find(toLower(marker)) != std::string::npos;
}

std::string DefaultNativeBaseURL() {
  std::string env = ResolveAppEnv();
  if (env == "prod") return std::string(defaults().prodNativeURL);
  if (env == "test") return std::string(defaults().testNativeURL);
  return std::string(defaults().devNativeURL);
}

std::string DefaultGatewayBaseURL() {
  return std::string(ResolveAppEnv() == "prod" ? defaults().prodGatewayURL : defaults().nonprodGatewayURL);
}

// The default base URL for `token`'s kind in environment `env` (blank counts as prod); the
// configured environment is not consulted.
std::string BaseURLForEnv(const std::string& env, const std::string& token) {
  std::string e = toLower(trim(env));
  if (e.empty()) e = "prod";
  const Defaults& d = defaults();
  if (IsGatewayToken(token)) return std::string(e == "prod" ? d.prodGatewayURL : d.nonprodGatewayURL);
  if (e == "prod") return std::string(d.prodNativeURL);
  if (e == "test") return std::string(d.testNativeURL);
  return std::string(d.devNativeURL);
}

// The environment whose marker host `baseURL` contains (prod, then test, then dev, as plain
// substrings); ResolveAppEnv() when it contains none.
std::string InferAppEnvFromBaseURL(const std::string& baseURL) {
  std::string url = toLower(trim(baseURL));
  const Defaults& d = defaults();
  if (containsMarker(url, d.prodGatewayAPIHost) || containsMarker(url, hostOf(d.prodNativeURL)))
    return "prod";
  if (containsMarker(url, hostOf(d.testNativeURL)) || containsMarker(url, hostOf(d.nonprodGatewayURL))) {
    return "test";
  }
  if (containsMarker(url, hostOf(d.devNativeURL))) return "dev";
  return ResolveAppEnv();
}

}  // namespace

bool IsGatewayToken(const std::string& token) {
  std::string t = trim(token);
  std::string_view prefix = defaults().gatewayKeyPrefix;
  return t.size() >= 3 && t.compare(0, 3, prefix.substr(0, 3)) == 0;
}

TokenAuth AuthFromToken(const std::string& token) {
  std::string t = trim(token);
  if (t.empty()) return {};
  if (IsGatewayToken(t)) return {t, ""};
  return {"", t};
}

std::string ResolveAppEnv() {
  // An unreadable credentials file names no environment, like a missing one.
  auto env = LoadAppEnv();
  return env && *env ? **env : "prod";
}

std::string trimBaseURL(std::string_view url) {
  std::string out = trim(url);
  while (!out.empty() && out.back() == '/') out.pop_back();
  return out;
}

std::vector<LoginTarget> LoginTargets(const std::string& explicitBase, const std::string& token) {
  std::string base = trimBaseURL(explicitBase);
  if (!base.empty()) return {{InferAppEnvFromBaseURL(base), base}};
  return {{"prod", BaseURLForEnv("prod", token)}, {"test", BaseURLForEnv("test", token)}};
}

std::string EffectiveBaseURL(const std::string& explicitBase, const std::string& token) {
  std::string base = trimBaseURL(explicitBase);
  if (!base.empty()) return base;
  return IsGatewayToken(token) ? DefaultGatewayBaseURL() : DefaultNativeBaseURL();
}

std::string APIRelativePath(const std::string& relative) {
  std::string r = trim(relative);
  if (!r.empty() && r.front() == '/') r.erase(0, 1);
  return "/api/v1/" + r;
}

}  // namespace vx::config
