// Local configuration lookups.
#include "config/config.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <pwd.h>
#include <unistd.h>

#include "base/env.h"
#include "config/defaults.h"
#include "text/strings.h"

namespace vx::config {

namespace fs = std::filesystem;
using text::toLower;
using text::trim;

namespace {

// Works out which token, application environment and base URL apply on this machine. Environment
// variables are consulted before the key=value credentials file under the home directory. The
// environment falls back to "prod", and together with the kind of token it selects a gateway or
// native URL, unless the caller gives an explicit base. Nothing is cached, so the functions can be
// called in any order.
std::string accountHome() {
  struct passwd* pw = getpwuid(getuid());
  // The record lives in storage that later getpwuid calls may overwrite, so the path is copied at
  // once. A missing record gives an empty string.
  return pw && pw->pw_dir ? std::string(pw->pw_dir) : std::string();
}

Result<std::string> underConfigDir(const char* leaf) {
  auto home = HomeDir();
  if (!home) return std::unexpected(home.error());
  return (fs::path(*home) / ".config" / "vx" / leaf).string();
}

// The host of a URL as the marker rule compares it: host and port, no user info.
std::string hostOf(std::string_view url) {
  size_t scheme = url.find("://");
  if (scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
  url = url.substr(0, url.find_first_of("/?#"));
  size_t at = url.rfind('@');
  if (at != std::string_view::npos) url.remove_prefix(at + 1);
  return std::string(url);
}

// Only the marker is lower-cased, so `s` must already be in lower case. An empty marker is refused
// because find would report it in every string.
bool containsMarker(const std::string& s, std::string_view marker) {
  return !marker.empty() && s.find(toLower(marker)) != std::string::npos;
}

// Trimming comes first so that slashes before trailing spaces are reached: "x// " gives "x". Input
// of slashes alone becomes empty, which callers treat as no explicit base.
std::string withoutTrailingSlashes(const std::string& s) {
  std::string out = trim(s);
  while (!out.empty() && out.back() == '/') out.pop_back();
  return out;
}

}  // namespace

Result<std::string> HomeDir() {
  if (std::string profile = getEnv("USERPROFILE"); !profile.empty()) return profile;
  // The account record comes before HOME, so changing HOME alone doesn't move the configuration
  // while the record has a home.
  if (std::string home = accountHome(); !home.empty()) return home;
  if (std::string home = getEnv("HOME"); !home.empty()) return home;
  return fail("$HOME is not defined");
}

Result<std::string> CredentialsFile() { return underConfigDir("credentials"); }
Result<std::string> AgentChannelFile() { return underConfigDir("agent"); }

// Only the first three characters of the gateway prefix decide; a shorter token never matches.
bool IsGatewayToken(const std::string& token) {
  std::string t = trim(token);
  std::string_view prefix = defaults().gatewayKeyPrefix;
  return t.size() >= 3 && t.compare(0, 3, prefix.substr(0, 3)) == 0;
}

std::string loadEnvAny(const std::vector<std::string>& keys) {
  for (const std::string& key : keys) {
    // A blank value counts as unset, so the search goes on to the next name.
    if (std::string v = trim(getEnv(key.c_str())); !v.empty()) return v;
  }
  return "";
}

std::string loadNuvoSpaceEnv() { return toLower(loadEnvAny({"nuvo_space_env", "NUVO_SPACE_ENV"})); }
std::string LoadNuvoSpaceToken() { return loadEnvAny({"nuvo_space_token", "NUVO_SPACE_TOKEN"}); }

// The first line starting with "<key>=" decides, even when its value is blank; later duplicates
// are ignored. Any failure to find or read the file gives an empty string, just as a missing key
// does.
std::string loadCredential(const std::string& key) {
  auto path = CredentialsFile();
  if (!path) return "";
  std::ifstream in(*path, std::ios::binary);
  if (!in) return "";
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) return "";
  const std::string prefix = key + "=";
  for (const std::string& line : text::split(trim(content.str()), '\n')) {
    if (text::startsWith(line, prefix)) return trim(std::string_view(line).substr(prefix.size()));
  }
  return "";
}

std::string loadCredentialAppEnv() {
  if (std::string env = toLower(trim(loadCredential("app_env"))); !env.empty()) return env;
  return toLower(trim(loadCredential("appenv")));
}

std::string LoadApptoken() {
  std::string t = LoadNuvoSpaceToken();
  // The platform's token needs the platform's environment beside it; without that it is passed
  // over and the file is consulted.
  if (!t.empty() && !loadNuvoSpaceEnv().empty()) return t;
  // Tokens in the file count only when the file also names an environment.
  if (loadCredentialAppEnv().empty()) return "";
  if (std::string v = loadCredential("apptoken"); !v.empty()) return v;
  return loadCredential("appkey");
}

std::string LoadNuvoToken() {
  std::string t = LoadNuvoSpaceToken();
  if (!t.empty() && !loadNuvoSpaceEnv().empty()) return t;
  if (loadCredentialAppEnv().empty()) return "";
  return loadCredential("nuvo_token");
}

std::string LoadActiveToken() {
  if (std::string t = LoadApptoken(); !t.empty()) return t;
  // The platform pair has already been tried by LoadApptoken, so this adds only the file's
  // nuvo_token.
  return LoadNuvoToken();
}

// Fills at most one field: a gateway token goes into nuvoToken, any other into appKey, and a blank
// one leaves both empty.
TokenAuth AuthFromToken(const std::string& token) {
  std::string t = trim(token);
  if (t.empty()) return {};
  if (IsGatewayToken(t)) return {t, ""};
  return {"", t};
}

std::string LoadAppEnv() {
  if (std::string env = loadNuvoSpaceEnv(); !env.empty()) return env;
  return loadCredentialAppEnv();
}

std::string ResolveAppEnv() {
  std::string env = LoadAppEnv();
  return env.empty() ? "prod" : env;
}

std::string EnvOrDefault(const std::string& key, const std::string& def) {
  std::string v = getEnv(key.c_str());
  return v.empty() ? def : v;
}

std::string DefaultNativeBaseURL() {
  std::string env = ResolveAppEnv();
  if (env == "prod") return std::string(defaults().prodNativeURL);
  if (env == "test") return std::string(defaults().testNativeURL);
  // Every name other than "prod" and "test" ends up here, unknown ones included.
  return std::string(defaults().devNativeURL);
}

std::string DefaultGatewayBaseURL() {
  return std::string(ResolveAppEnv() == "prod" ? defaults().prodGatewayURL : defaults().nonprodGatewayURL);
}

// Takes the environment from the argument, not the configuration; blank means "prod". " TEST "
// with a non-gateway token gives testNativeURL.
std::string BaseURLForEnv(const std::string& env, const std::string& token) {
  std::string e = toLower(trim(env));
  if (e.empty()) e = "prod";
  const Defaults& d = defaults();
  if (IsGatewayToken(token)) return std::string(e == "prod" ? d.prodGatewayURL : d.nonprodGatewayURL);
  if (e == "prod") return std::string(d.prodNativeURL);
  if (e == "test") return std::string(d.testNativeURL);
  return std::string(d.devNativeURL);
}

// Markers are searched for in the whole URL, and production is tested first. The shared
// non-production gateway counts as "test". A URL with no known marker takes the configured
// environment.
std::string InferAppEnvFromBaseURL(const std::string& baseURL) {
  std::string url = toLower(trim(baseURL));
  const Defaults& d = defaults();
  if (containsMarker(url, d.prodGatewayAPIHost) || containsMarker(url, hostOf(d.prodNativeURL))) return "prod";
  if (containsMarker(url, hostOf(d.testNativeURL)) || containsMarker(url, hostOf(d.nonprodGatewayURL))) {
    return "test";
  }
  if (containsMarker(url, hostOf(d.devNativeURL))) return "dev";
  return ResolveAppEnv();
}

std::vector<LoginTarget> LoginTargets(const std::string& explicitBase, const std::string& token) {
  std::string base = withoutTrailingSlashes(explicitBase);
  if (!base.empty()) return {{InferAppEnvFromBaseURL(base), base}};
  // Both targets follow the token's kind: a gateway token gets the two gateway URLs, any other the
  // native ones.
  return {{"prod", BaseURLForEnv("prod", token)}, {"test", BaseURLForEnv("test", token)}};
}

std::string EffectiveBaseURL(const std::string& explicitBase, const std::string& token) {
  std::string base = withoutTrailingSlashes(explicitBase);
  if (!base.empty()) return base;
  return IsGatewayToken(token) ? DefaultGatewayBaseURL() : DefaultNativeBaseURL();
}

std::string APIRelativePath(const std::string& /*base*/, const std::string& relative) {
  std::string r = trim(relative);
  // An empty `relative` must skip front(), and yields "/api/v1/" alone. Only one slash goes, so
  // "//x" gives "/api/v1//x".
  if (!r.empty() && r.front() == '/') r.erase(0, 1);
  return "/api/v1/" + r;
}

}  // namespace vx::config
