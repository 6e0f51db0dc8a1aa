// The environment variables vx reads, by name, and what its manual page says of each. Code reads
// a variable through its name here, so the page's list and the reads cannot part ways.
#pragma once

#include <string_view>
#include <vector>

namespace vx::env {

inline constexpr const char* kTaskID = "VX_TASK_ID";
inline constexpr const char* kSpaceRoot = "VX_SPACE_ROOT";
inline constexpr const char* kBaseURL = "VX_BASE_URL";
// The host platform's token and environment; the lower-case spelling is read first.
inline constexpr const char* kSpaceToken = "NUVO_SPACE_TOKEN";
inline constexpr const char* kSpaceTokenLower = "nuvo_space_token";
inline constexpr const char* kSpaceEnv = "NUVO_SPACE_ENV";
inline constexpr const char* kSpaceEnvLower = "nuvo_space_env";
inline constexpr const char* kAgent = "VX_AGENT";
// Set by the agent hosts; each one names its host.
inline constexpr const char* kClaudePluginRoot = "CLAUDE_PLUGIN_ROOT";
inline constexpr const char* kPluginRoot = "PLUGIN_ROOT";
inline constexpr const char* kHermesHome = "HERMES_HOME";
inline constexpr const char* kOpenClawHome = "OPENCLAW_HOME";
inline constexpr const char* kOpenClawStateDir = "OPENCLAW_STATE_DIR";
inline constexpr const char* kOpenClawConfigPath = "OPENCLAW_CONFIG_PATH";
// Set by Codex for every command it runs: its thread (session) id, and "1" inside a sandbox that
// blocks network access.
inline constexpr const char* kCodexThreadId = "CODEX_THREAD_ID";
inline constexpr const char* kCodexSandboxNetworkDisabled = "CODEX_SANDBOX_NETWORK_DISABLED";
// Proxies; the upper-case spelling is read first.
inline constexpr const char* kHttpsProxy = "HTTPS_PROXY";
inline constexpr const char* kHttpsProxyLower = "https_proxy";
inline constexpr const char* kHttpProxy = "HTTP_PROXY";
inline constexpr const char* kHttpProxyLower = "http_proxy";
inline constexpr const char* kNoProxy = "NO_PROXY";
inline constexpr const char* kNoProxyLower = "no_proxy";
inline constexpr const char* kUserProfile = "USERPROFILE";

// One entry of the manual page's ENVIRONMENT section: the variables it names and what vx does
// with them.
struct Documented {
  std::vector<const char*> names;
  std::string_view meaning;
};

// The entries in the order the page lists them. Variables vx passes on or leaves to the system
// (PATH, HOME, NODE_PATH, the certificate locations) are not among them.
const std::vector<Documented>& documentedVariables();

}  // namespace vx::env
