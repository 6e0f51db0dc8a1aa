// The credentials file: its lookups and its writer.
#include "config/credentials.h"

#include <filesystem>
#include <initializer_list>
#include <string_view>

#include "base/atomic_file.h"
#include "base/env.h"
#include "base/fs.h"
#include "base/home.h"
#include "base/variables.h"
#include "config/credentials_platform.h"
#include "text/strings.h"

namespace vx::config {

using text::toLower;
using text::trim;

namespace {

// The trimmed value of the first of `names` that is set and not blank; empty when none is.
std::string loadEnvAny(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (std::string v = trim(getEnv(name)); !v.empty()) return v;
  }
  return "";
}

std::string loadNuvoSpaceEnv() { return toLower(loadEnvAny({env::kSpaceEnvLower, env::kSpaceEnv})); }

std::string LoadNuvoSpaceToken() { return loadEnvAny({env::kSpaceTokenLower, env::kSpaceToken}); }

// The credentials file's content; nullopt when there is no file.
Result<std::optional<std::string>> readCredentials() {
  auto path = CredentialsFile();
  if (!path) return std::unexpected(path.error());
  return readFileIfExists(*path);
}

// The value of `key` in the file's `content`: the rest of the first line that starts with
// "<key>=", trimmed; empty when no line does. The content is trimmed as a whole first, so only
// the first line may be indented.
std::string loadCredential(std::string_view content, std::string_view key) {
  const std::string prefix = std::string(key) + "=";
  for (const std::string& line : text::split(trim(content), '\n')) {
    if (text::startsWith(line, prefix)) return trim(std::string_view(line).substr(prefix.size()));
  }
  return "";
}

// The environment the file's `content` names: app_env, else appenv, in lower case.
std::string loadCredentialAppEnv(std::string_view content) {
  if (std::string env = toLower(loadCredential(content, "app_env")); !env.empty()) return env;
  return toLower(loadCredential(content, "appenv"));
}

}  // namespace

Result<std::string> CredentialsFile() {
  auto home = HomeDir();
  if (!home) return std::unexpected(home.error());
  return utf8FromPath(pathFromUtf8(*home) / ".config" / "vx" / "credentials");
}

Result<std::optional<std::string>> LoadActiveToken() {
  // The platform's token counts only while the platform names the environment too.
  if (std::string token = LoadNuvoSpaceToken(); !token.empty() && !loadNuvoSpaceEnv().empty()) return token;
  auto content = readCredentials();
  if (!content) return std::unexpected(content.error());
  // Tokens in the file count only when the file also names an environment.
  if (!*content || loadCredentialAppEnv(**content).empty()) return std::nullopt;
  for (const char* key : {"apptoken", "appkey", "nuvo_token"}) {
    if (std::string token = loadCredential(**content, key); !token.empty()) return token;
  }
  return std::nullopt;
}

Result<std::optional<std::string>> LoadAppEnv() {
  if (std::string env = loadNuvoSpaceEnv(); !env.empty()) return env;
  auto content = readCredentials();
  if (!content) return std::unexpected(content.error());
  if (!*content) return std::nullopt;
  std::string env = loadCredentialAppEnv(**content);
  if (env.empty()) return std::nullopt;
  return env;
}

Status SaveApptokenCredentials(const std::string& apptoken, const std::string& appEnv) {
  auto path = CredentialsFile();
  if (!path) return std::unexpected(path.error());
  if (auto made = createPrivateFolder(utf8FromPath(pathFromUtf8(*path).parent_path())); !made) return made;

  std::string content = "apptoken=" + trim(apptoken) + "\n";
  if (std::string env = toLower(trim(appEnv)); !env.empty()) content += "app_env=" + env + "\n";

  // Owner-only even when the file it replaces was readable by others.
  return replaceFileAtomically(*path, content, 0600);
}

Status SaveNuvoToken(const std::string& token, const std::string& appEnv) {
  return SaveApptokenCredentials(token, appEnv);
}

Result<bool> RemoveCredentials() {
  auto path = CredentialsFile();
  if (!path) return std::unexpected(path.error());
  // Before the file: when it is a link, the leftovers lie beside its target.
  auto leftovers = removeStaleTemporaries(*path);
  if (!leftovers) return std::unexpected(leftovers.error());
  auto removed = removeIfPresent(*path);
  if (!removed) return std::unexpected(removed.error());
  return *removed || *leftovers > 0;
}

}  // namespace vx::config
