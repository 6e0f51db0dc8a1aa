// `exec cmd` and `exec code`: run a shell command or a code snippet on the service.
#include "cmd/exec.h"

#include <memory>

#include "base/exit.h"
#include "cmd/session.h"
#include "cmd/tool_call.h"
#include "result/fields.h"

namespace vx::cmd {

namespace {

// The options both kinds of run take.
struct RunLimits {
  std::string intent;
  int64_t timeout = 30;
};

struct ExecCmdOptions {
  RunLimits limits;
  std::string workdir;
};

struct ExecCodeOptions {
  RunLimits limits;
  std::string lang;
};

void requireIntent(Streams& io, const RunLimits& limits) {
  if (limits.intent.empty()) {
    io.err.write("error [MISSING_INTENT]: --intent is required (read, write, delete)\n");
    exitProcess(ExitStatus::Usage);
  }
}

// The exit status for a remote exit code. The platform keeps only the low 8 bits of a status, so
// a code such as 256 would read as success; it becomes 1 instead.
int exitStatusFor(int64_t code) {
  if (code % 256 == 0) return 1;
  return static_cast<int>(code);
}

// Sends the run and relays what it produced: its output, its error output, hints, the warning,
// and its exit code as the process status.
Status relayRun(const ToolCall& call, const std::string& endpoint, const nlohmann::json& payload,
                int64_t remoteTimeout) {
  const nlohmann::json result = postTool(call, endpoint, payload, std::chrono::seconds(remoteTimeout));
  // Each stream is relayed whole and unchanged; the remote interleaving is not known here.
  if (const std::string out = result::text(result, "stdout"); !out.empty()) call.io.out.write(out);
  if (const std::string err = result::text(result, "stderr"); !err.empty()) call.io.err.write(err);
  reportHintsAndWarning(call.io.err, result);
  if (const int64_t code = result::truncToInt64(result::number(result, "exit_code")); code != 0) {
    exitProcessWithCode(exitStatusFor(code));
  }
  return {};
}

Status runExecCmd(const ExecCmdOptions& opts, const ToolCall& call, const std::string& command) {
  requireIntent(call.io, opts.limits);
  nlohmann::json payload = toolPayload(
      call.context,
      {{"command", command}, {"exec_intent", opts.limits.intent}, {"timeout", opts.limits.timeout}});
  if (!opts.workdir.empty()) payload["workdir"] = opts.workdir;
  return relayRun(call, "tools/execute/command", payload, opts.limits.timeout);
}

Status runExecCode(const ExecCodeOptions& opts, const ToolCall& call, const std::string& code) {
  if (opts.lang.empty()) {
    call.io.err.write("error [MISSING_LANG]: --lang is required (python, js, bash)\n");
    exitProcess(ExitStatus::Usage);
  }
  requireIntent(call.io, opts.limits);
  const nlohmann::json payload = toolPayload(call.context, {{"code", code},
                                                            {"language", opts.lang},
                                                            {"exec_intent", opts.limits.intent},
                                                            {"timeout", opts.limits.timeout}});
  return relayRun(call, "tools/execute/code", payload, opts.limits.timeout);
}

// The flags both kinds of run take, after their own.
void addRunLimitFlags(cli::FlagSet& f, RunLimits& limits) {
  f.addInt("timeout", &limits.timeout, 30, "Timeout in seconds");
  f.addString("intent", &limits.intent, "", "Declared max file impact: read, write, or delete (required)")
      .completeWith({"read", "write", "delete"});
}

}  // namespace

void addExecCommands(cli::Command& root, Session& session) {
  cli::Command& execCmd = root.addOwnedCommand(std::make_unique<cli::Command>());
  execCmd.use = "exec";
  execCmd.shortHelp = "Execute commands or code on the shared knowledge store server";

  cli::Command& execCmdCmd = execCmd.addOwnedCommand(std::make_unique<cli::Command>());
  execCmdCmd.use = "cmd <command>";
  execCmdCmd.shortHelp = "Execute a shell command";
  execCmdCmd.args = cli::exactArgs(1);
  auto cmdOpts = std::make_shared<ExecCmdOptions>();
  execCmdCmd.run = [&session, cmdOpts](cli::Invocation& inv) {
    return runExecCmd(*cmdOpts, session.toolCall(inv.io), inv.args[0]);
  };
  execCmdCmd.flags().addString("workdir", &cmdOpts->workdir, "", "Working directory for the command");
  addRunLimitFlags(execCmdCmd.flags(), cmdOpts->limits);

  cli::Command& execCodeCmd = execCmd.addOwnedCommand(std::make_unique<cli::Command>());
  execCodeCmd.use = "code <code>";
  execCodeCmd.shortHelp = "Execute a code snippet (python, js, bash)";
  execCodeCmd.args = cli::exactArgs(1);
  auto codeOpts = std::make_shared<ExecCodeOptions>();
  execCodeCmd.run = [&session, codeOpts](cli::Invocation& inv) {
    return runExecCode(*codeOpts, session.toolCall(inv.io), inv.args[0]);
  };
  execCodeCmd.flags()
      .addString("lang", &codeOpts->lang, "", "Language: python, js, or bash (required)")
      .completeWith({"python", "js", "bash"});
  addRunLimitFlags(execCodeCmd.flags(), codeOpts->limits);
}

}  // namespace vx::cmd
