// The per-run session: global options, context checks and the auth step.
#include "cmd/session.h"

#include "base/env.h"
#include "base/exit.h"
#include "base/variables.h"
#include "config/channel.h"
#include "config/credentials.h"
#include "config/environment.h"
#include "selfmanage/updater.h"
#include "text/strings.h"

namespace vx::cmd {

// Prepares what the tool commands share in a run: option values, checked context and a signed-in
// client. attach binds the global flags to the session's members and hangs checkContext on the
// root, to run before a command's own step. checkContext fills gaps from the environment, then
// calls ensureAuth, which builds the client that toolCall hands out. A command that sets noPreRun
// skips all this and must not ask for the client.
void Session::attach(cli::Command& root) {
  root.persistentPreRun = [this](cli::Invocation& inv) { return checkContext(inv); };
  cli::FlagSet& global = root.persistentFlags();
  global.addString("base-url", &baseURL_, "",
                   "Tessaly API base URL (default: auto by token prefix + saved app_env)");
  global.addString("space-root", &spaceRoot_, "",
                   "Space root — bare space name or absolute path (or set VX_SPACE_ROOT)");
  global.addString("task-id", &taskID_, "",
                   "Session/task identifier for state isolation (or set VX_TASK_ID)");
  global.addBool("json", &jsonOutput_, false, "Output raw JSON response");
}

Status Session::checkContext(cli::Invocation& inv) {
  if (spaceRoot_.empty()) spaceRoot_ = getEnv(env::kSpaceRoot);
  if (taskID_.empty()) taskID_ = getEnv(env::kTaskID);
  if (taskID_.empty()) taskID_ = config::hostTaskId(inv.command.root().use);
  if (taskID_.empty()) {
    inv.io.err.write(
        "error [MISSING_TASK_ID]: --task-id or VX_TASK_ID is required (use your session ID for proper "
        "isolation)\n");
    exitProcess(ExitStatus::Usage);
  }
  if (spaceRoot_.empty()) {
    inv.io.err.write("error [MISSING_SPACE_ROOT]: --space-root is required\n");
    exitProcess(ExitStatus::Usage);
  }
  ensureAuth(inv.io);
  return {};
}

void Session::ensureAuth(Streams& io) {
  // An unreadable credentials file counts as no credentials: the sign-in hint is the way out.
  const std::string token = config::LoadActiveToken().value_or(std::nullopt).value_or("");
  if (token.empty()) {
    io.err.write("error [NOT_AUTHENTICATED]: credentials not configured.\n");
    io.err.write(config::AuthNotConfiguredHint(config::DetectInvocationChannel()) + "\n");
    exitProcess(ExitStatus::Usage);
  }
  // The order is the reverse of the other options: an environment value beats `--base-url`. When
  // both are empty, EffectiveBaseURL gets an empty base and the token to work from.
  std::string explicitBase = getEnv(env::kBaseURL);
  if (explicitBase.empty()) explicitBase = text::trim(baseURL_);
  const std::string baseURL = config::EffectiveBaseURL(explicitBase, token);
  const config::TokenAuth auth = config::AuthFromToken(token);
  // jsonOutput_ is read now, so the flags must be parsed before this step.
  client_ = std::make_unique<client::Client>(
      client::ClientConfig{baseURL, auth.NuvoToken, auth.AppKey, client::userAgent(Version), jsonOutput_}, io,
      // Called only once an answer has asked for a refresh.
      selfmanage::maybeSpawnUpdater);
}

Status noPreRun(cli::Invocation&) { return {}; }

std::optional<double> givenDouble(const cli::Command& command, std::string_view name) {
  // Tests whether the flag was given, not its value, so a given 0 comes back as 0 and not as
  // nothing.
  if (!command.flagChanged(name)) return std::nullopt;
  return *command.lookupFlag(name)->doubleTarget;
}

}  // namespace vx::cmd
