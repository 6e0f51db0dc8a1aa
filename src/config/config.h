// Local configuration: home directory, credentials file lookups, token kinds, application
// environments and base URLs. Every lookup reads the environment and the file again.
#pragma once

#include <string>
#include <vector>

#include "base/error.h"

namespace vx::config {

// USERPROFILE, else the account record's home, else HOME.
Result<std::string> HomeDir();
Result<std::string> CredentialsFile();
Result<std::string> AgentChannelFile();

bool IsGatewayToken(const std::string& token);

std::string loadEnvAny(const std::vector<std::string>& keys);
std::string loadNuvoSpaceEnv();
std::string LoadNuvoSpaceToken();
std::string loadCredential(const std::string& key);
std::string loadCredentialAppEnv();
std::string LoadNuvoToken();
std::string LoadApptoken();
// Empty when no credentials are configured.
std::string LoadActiveToken();

struct TokenAuth {
  std::string nuvoToken;
  std::string appKey;
};
TokenAuth AuthFromToken(const std::string& token);

std::string LoadAppEnv();
std::string ResolveAppEnv();
std::string EnvOrDefault(const std::string& key, const std::string& def);

std::string DefaultNativeBaseURL();
std::string DefaultGatewayBaseURL();
std::string BaseURLForEnv(const std::string& env, const std::string& token);
std::string InferAppEnvFromBaseURL(const std::string& baseURL);

struct LoginTarget {
  std::string Env;
  std::string BaseURL;
};
// Never empty: one explicit target, or prod then test.
std::vector<LoginTarget> LoginTargets(const std::string& explicitBase, const std::string& token);
std::string EffectiveBaseURL(const std::string& explicitBase, const std::string& token);

// "/api/v1/" + `relative` without surrounding space and one leading "/". The base is unused.
std::string APIRelativePath(const std::string& base, const std::string& relative);

}  // namespace vx::config
