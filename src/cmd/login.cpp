// `login` and `logout`: store credentials after a session check, or remove them.
#include "cmd/login.h"

#include <memory>
#include <vector>

#include <fmt/format.h>

#include "base/env.h"
#include "base/variables.h"
#include "cmd/session.h"
#include "config/credentials.h"
#include "config/defaults.h"
#include "config/environment.h"
#include "config/session_check.h"
#include "text/strings.h"

namespace vx::cmd {

namespace {

struct LoginOptions {
  std::string baseURL;
};

std::string loginLongHelp() {
  const config::Defaults& d = config::defaults();
  return fmt::format(
      "Persist credentials for the active environment.\n\n"
      "Token routing (automatic; override with --base-url or VX_BASE_URL):\n"
      "  {0}* (Nuvo platform keys)        → validated via Nuvo gateway; stored locally as apptoken= for "
      "compatibility; requests still use Nuvo-Token (no UCID header)\n"
      "  other (Lumora personal APPTOKEN) → validated against native Lumora BACKEND_HOST; stored locally as "
      "apptoken=; requests use APPTOKEN (no UCID header)\n\n"
      "Native BACKEND_HOST by saved app_env:\n"
      "  dev  → {1}\n  test → {2}\n  prod → {3}\n\n"
      "Gateway by saved app_env:\n"
      "  dev/test → {4}\n  prod     → {5}",
      d.gatewayKeyPrefix, d.devNativeURL, d.testNativeURL, d.prodNativeURL, d.nonprodGatewayURL,
      d.prodGatewayURL);
}

// Tries the candidates in order and returns the first that accepts `token`; later ones are
// never contacted. When all fail, the error lists each candidate's environment and cause.
Result<config::LoginTarget> validateLoginTarget(const std::string& token, const std::string& explicitBase) {
  std::vector<std::string> failures;
  for (const config::LoginTarget& target : config::LoginTargets(explicitBase, token)) {
    Status checked = config::IsGatewayToken(token) ? config::ValidateNuvoGateway(target.BaseURL, token)
                                                   : config::ExchangeApptokenLogin(target.BaseURL, token);
    if (checked) return target;
    failures.push_back(fmt::format("{}: {}", target.Env, checked.error().message));
  }
  return vx::fail(
      fmt::format("token 校验不通过：已尝试所有候选环境均失败（{}）", text::join(failures, "; ")));
}

Status runLogin(const LoginOptions& opts, Streams& io, const std::string& tokenArg) {
  const std::string token = text::trim(tokenArg);
  // Here the command line beats the environment, unlike for the tool commands.
  std::string explicitBase = text::trim(opts.baseURL);
  if (explicitBase.empty()) explicitBase = text::trim(getEnv(env::kBaseURL));

  auto target = validateLoginTarget(token, explicitBase);
  if (!target) return std::unexpected(target.error());
  // A missing home makes the save below fail with the same cause, which is the one reported.
  const std::string path = config::CredentialsFile().value_or("");
  Status saved = config::IsGatewayToken(token) ? config::SaveNuvoToken(token, target->Env)
                                               : config::SaveApptokenCredentials(token, target->Env);
  if (!saved) return saved;
  io.out.write(fmt::format("Logged in. APPTOKEN saved to {} (env={})\n", path, target->Env));
  return {};
}

Status runLogout(cli::Invocation& inv) {
  // A save killed half way leaves a token behind too; removing only that still logs out.
  auto removed = config::RemoveCredentials();
  if (!removed) return std::unexpected(removed.error());
  inv.io.out.write(*removed ? "Logged out. Credentials removed.\n" : "Already logged out.\n");
  return {};
}

}  // namespace

void addLoginCommands(cli::Command& root) {
  cli::Command& loginCmd = root.addOwnedCommand(std::make_unique<cli::Command>());
  loginCmd.use = "login <token>";
  loginCmd.shortHelp =
      fmt::format("Save credentials after a session check ({}* → Nuvo gateway; other tokens → native Lumora)",
                  config::defaults().gatewayKeyPrefix);
  loginCmd.longHelp = loginLongHelp();
  loginCmd.args = cli::exactArgs(1);
  loginCmd.persistentPreRun = noPreRun;
  auto opts = std::make_shared<LoginOptions>();
  loginCmd.run = [opts](cli::Invocation& inv) { return runLogin(*opts, inv.io, inv.args[0]); };
  loginCmd.flags().addString("base-url", &opts->baseURL, "",
                             "API base URL override (default: try prod then test, save detected app_env)");

  cli::Command& logoutCmd = root.addOwnedCommand(std::make_unique<cli::Command>());
  logoutCmd.use = "logout";
  logoutCmd.shortHelp = "Remove saved credentials";
  logoutCmd.args = cli::noArgs();
  logoutCmd.persistentPreRun = noPreRun;
  logoutCmd.run = runLogout;
}

}  // namespace vx::cmd
