// `symbol_link`: link the shared skill folder into an agent's skill directory (hidden).
#include "cmd/root.h"

namespace vx::cmd {

namespace {
cli::Command symbolLinkCmd;
}  // namespace

void addSymbolLinkCommand(cli::Command& root) {
  symbolLinkCmd.use = "symbol_link [target-directory]";
  symbolLinkCmd.shortHelp = "Create a symlink of the vx skill at the specified directory";
  symbolLinkCmd.args = cli::exactArgs(1);
  symbolLinkCmd.hidden = true;
  symbolLinkCmd.persistentPreRun = noPreRun;
  symbolLinkCmd.run = notImplemented;
  root.addCommand(symbolLinkCmd);
}

}  // namespace vx::cmd
