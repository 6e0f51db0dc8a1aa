// `exec cmd` and `exec code`: run a shell command or a code snippet on the service.
#include "base/exit.h"
#include "cmd/root.h"
#include "render/render.h"
#include "result/fields.h"

namespace vx::cmd {

namespace {

cli::Command execCmd;
cli::Command execCmdCmd;
cli::Command execCodeCmd;

std::string execWorkdir, execIntent, execLang;
int64_t execTimeout = 30;

void requireIntent(Streams& io) {
  if (execIntent.empty()) {
    io.err.write("error [MISSING_INTENT]: --intent is required (read, write, delete)\n");
    exitProcess(3);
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
Status relayRun(cli::Invocation& inv, const std::string& endpoint, const nlohmann::json& payload) {
  const nlohmann::json result = postTool(inv.io, endpoint, payload, std::chrono::seconds(execTimeout));
  // Each stream is relayed whole and unchanged; the remote interleaving is not known here.
  if (const std::string out = result::text(result, "stdout"); !out.empty()) inv.io.out.write(out);
  if (const std::string err = result::text(result, "stderr"); !err.empty()) inv.io.err.write(err);
  render::Hints(inv.io.err, result);
  render::Warning(inv.io.err, result);
  if (const int64_t code = result::truncToInt64(result::number(result, "exit_code")); code != 0) {
    exitProcess(exitStatusFor(code));
  }
  return {};
}

Status runExecCmd(cli::Invocation& inv) {
  requireIntent(inv.io);
  nlohmann::json payload = {{"command", inv.args[0]},
                            {"space_root", spaceRoot},
                            {"task_id", taskID},
                            {"exec_intent", execIntent},
                            {"timeout", execTimeout}};
  if (!execWorkdir.empty()) payload["workdir"] = execWorkdir;
  return relayRun(inv, "tools/execute/command", payload);
}

Status runExecCode(cli::Invocation& inv) {
  if (execLang.empty()) {
    inv.io.err.write("error [MISSING_LANG]: --lang is required (python, js, bash)\n");
    exitProcess(3);
  }
  requireIntent(inv.io);
  const nlohmann::json payload = {{"code", inv.args[0]},       {"language", execLang},
                                  {"space_root", spaceRoot},   {"task_id", taskID},
                                  {"exec_intent", execIntent}, {"timeout", execTimeout}};
  return relayRun(inv, "tools/execute/code", payload);
}

}  // namespace

void addExecCommands(cli::Command& root) {
  execCmd.use = "exec";
  execCmd.shortHelp = "Execute commands or code on the shared knowledge store server";

  execCmdCmd.use = "cmd <command>";
  execCmdCmd.shortHelp = "Execute a shell command";
  execCmdCmd.args = cli::exactArgs(1);
  execCmdCmd.run = runExecCmd;
  execCmdCmd.flags().addString("workdir", &execWorkdir, "", "Working directory for the command");
  execCmdCmd.flags().addInt("timeout", &execTimeout, 30, "Timeout in seconds");
  execCmdCmd.flags().addString("intent", &execIntent, "",
                               "Declared max file impact: read, write, or delete (required)");

  execCodeCmd.use = "code <code>";
  execCodeCmd.shortHelp = "Execute a code snippet (python, js, bash)";
  execCodeCmd.args = cli::exactArgs(1);
  execCodeCmd.run = runExecCode;
  execCodeCmd.flags().addString("lang", &execLang, "", "Language: python, js, or bash (required)");
  execCodeCmd.flags().addInt("timeout", &execTimeout, 30, "Timeout in seconds");
  execCodeCmd.flags().addString("intent", &execIntent, "",
                                "Declared max file impact: read, write, or delete (required)");

  execCmd.addCommand(execCmdCmd);
  execCmd.addCommand(execCodeCmd);
  root.addCommand(execCmd);
}

}  // namespace vx::cmd
