// `exec cmd` and `exec code`: run a shell command or a code snippet on the service.
#include "cmd/root.h"

namespace vx::cmd {

namespace {

cli::Command execCmd;
cli::Command execCmdCmd;
cli::Command execCodeCmd;

std::string execWorkdir, execIntent, execLang;
int64_t execTimeout = 30;

}  // namespace

void addExecCommands(cli::Command& root) {
  execCmd.use = "exec";
  execCmd.shortHelp = "Execute commands or code on the shared knowledge store server";

  execCmdCmd.use = "cmd <command>";
  execCmdCmd.shortHelp = "Execute a shell command";
  execCmdCmd.args = cli::exactArgs(1);
  execCmdCmd.run = notImplemented;
  execCmdCmd.flags().addString("workdir", &execWorkdir, "", "Working directory for the command");
  execCmdCmd.flags().addInt("timeout", &execTimeout, 30, "Timeout in seconds");
  execCmdCmd.flags().addString("intent", &execIntent, "",
                               "Declared max file impact: read, write, or delete (required)");

  execCodeCmd.use = "code <code>";
  execCodeCmd.shortHelp = "Execute a code snippet (python, js, bash)";
  execCodeCmd.args = cli::exactArgs(1);
  execCodeCmd.run = notImplemented;
  execCodeCmd.flags().addString("lang", &execLang, "", "Language: python, js, or bash (required)");
  execCodeCmd.flags().addInt("timeout", &execTimeout, 30, "Timeout in seconds");
  execCodeCmd.flags().addString("intent", &execIntent, "",
                                "Declared max file impact: read, write, or delete (required)");

  execCmd.addCommand(execCmdCmd);
  execCmd.addCommand(execCodeCmd);
  root.addCommand(execCmd);
}

}  // namespace vx::cmd
