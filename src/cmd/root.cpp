// The command shell: root command, global options, root pre-run and auth step.
#include "cmd/root.h"

#include <fmt/format.h>

#include "base/env.h"
#include "base/exit.h"
#include "client/updater.h"
#include "config/channel.h"
#include "config/credentials.h"
#include "config/environment.h"
#include "render/render.h"
#include "result/fields.h"
#include "text/strings.h"

namespace vx::cmd {

std::string baseURL;
std::string spaceRoot;
std::string taskID;
bool jsonOutput = false;
std::unique_ptr<client::Client> api;

cli::Command rootCmd;

namespace {

Status rootPreRun(cli::Invocation& inv) {
  if (spaceRoot.empty()) spaceRoot = getEnv("VX_SPACE_ROOT");
  if (taskID.empty()) taskID = getEnv("VX_TASK_ID");
  if (taskID.empty()) {
    inv.io.err.write(
        "error [MISSING_TASK_ID]: --task-id or VX_TASK_ID is required (use your session ID for proper "
        "isolation)\n");
    exitProcess(3);
  }
  if (spaceRoot.empty()) {
    inv.io.err.write("error [MISSING_SPACE_ROOT]: --space-root is required\n");
    exitProcess(3);
  }
  ensureAuth(inv.io);
  return {};
}

void buildTree() {
  rootCmd.use = "vx";
  rootCmd.shortHelp = "Tessaly CLI — access team shared knowledge via the Tessaly API";
  rootCmd.version = Version;
  rootCmd.persistentPreRun = rootPreRun;
  cli::FlagSet& global = rootCmd.persistentFlags();
  global.addString("base-url", &baseURL, "",
                   "Tessaly API base URL (default: auto by token prefix + saved app_env)");
  global.addString("space-root", &spaceRoot, "",
                   "Space root — bare space name or absolute path (or set VX_SPACE_ROOT)");
  global.addString("task-id", &taskID, "", "Session/task identifier for state isolation (or set VX_TASK_ID)");
  global.addBool("json", &jsonOutput, false, "Output raw JSON response");

  addReadCommands(rootCmd);
  addWriteCommands(rootCmd);
  addSearchCommand(rootCmd);
  addExecCommands(rootCmd);
  addListCommand(rootCmd);
  addUploadCommand(rootCmd);
  addDeleteCommand(rootCmd);
  addLoginCommands(rootCmd);
  addPurgeCommand(rootCmd);
  addSymbolLinkCommand(rootCmd);
  cli::addDefaultCommands(rootCmd);
}

}  // namespace

void ensureAuth(Streams& io) {
  // An unreadable credentials file counts as no credentials: the sign-in hint is the way out.
  const std::string token = config::LoadActiveToken().value_or(std::nullopt).value_or("");
  if (token.empty()) {
    io.err.write("error [NOT_AUTHENTICATED]: credentials not configured.\n");
    io.err.write(config::AuthNotConfiguredHint(config::DetectInvocationChannel()) + "\n");
    exitProcess(3);
  }
  std::string explicitBase = getEnv("VX_BASE_URL");
  if (explicitBase.empty()) explicitBase = text::trim(baseURL);
  baseURL = config::EffectiveBaseURL(explicitBase, token);
  const config::TokenAuth auth = config::AuthFromToken(token);
  api = std::make_unique<client::Client>(
      client::ClientConfig{baseURL, auth.NuvoToken, auth.AppKey, client::userAgent(Version), jsonOutput}, io,
      // Called only once an answer has asked for a refresh.
      [] { client::maybeSpawnUpdater("1"); });
}

std::string apiPath(const std::string& relative) { return config::APIRelativePath(relative); }

void fail(Streams& io, const nlohmann::json& result) {
  render::Error(io.err, result);
  exitProcess(1);
}

void failRequest(Streams& io, const Error& error) {
  io.err.write(error.message + "\n");
  exitProcess(1);
}

nlohmann::json postTool(Streams& io, const std::string& endpoint, const nlohmann::json& payload,
                        std::chrono::seconds remoteTimeout) {
  auto answer = api->Post(apiPath(endpoint), payload, remoteTimeout);
  if (!answer) failRequest(io, answer.error());
  if (!answer->hasResult()) exitProcess(0);
  nlohmann::json& result = answer->result;
  if (!result::isTrue(result, "success")) fail(io, result);
  return std::move(result);
}

Status noPreRun(cli::Invocation&) { return {}; }

void Execute(const std::vector<std::string>& args, Streams& io) {
  static const bool built = (buildTree(), true);
  (void)built;
  api.reset();
  rootCmd.use = config::invocationCommandName(args.empty() ? std::string() : args.front());
  std::vector<std::string> rest(args.empty() ? args.begin() : args.begin() + 1, args.end());
  if (!cli::execute(rootCmd, rest, io)) exitProcess(3);
}

}  // namespace vx::cmd
