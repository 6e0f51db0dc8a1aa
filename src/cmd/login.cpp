// `login` and `logout`: store credentials after a session check, or remove them.
#include <fmt/format.h>

#include "cmd/root.h"
#include "config/defaults.h"

namespace vx::cmd {

namespace {

cli::Command loginCmd;
cli::Command logoutCmd;
std::string loginBaseURL;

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
      d.gatewayKeyPrefix, d.devNativeURL, d.testNativeURL, d.prodNativeURL, d.nonprodGatewayURL, d.prodGatewayURL);
}

}  // namespace

void addLoginCommands(cli::Command& root) {
  loginCmd.use = "login <token>";
  loginCmd.shortHelp = fmt::format(
      "Save credentials after a session check ({}* → Nuvo gateway; other tokens → native Lumora)",
      config::defaults().gatewayKeyPrefix);
  loginCmd.longHelp = loginLongHelp();
  loginCmd.args = cli::exactArgs(1);
  loginCmd.persistentPreRun = noPreRun;
  loginCmd.run = notImplemented;
  loginCmd.flags().addString("base-url", &loginBaseURL, "",
                             "API base URL override (default: try prod then test, save detected app_env)");

  logoutCmd.use = "logout";
  logoutCmd.shortHelp = "Remove saved credentials";
  logoutCmd.args = cli::noArgs();
  logoutCmd.persistentPreRun = noPreRun;
  logoutCmd.run = notImplemented;

  root.addCommand(loginCmd);
  root.addCommand(logoutCmd);
}

}  // namespace vx::cmd
