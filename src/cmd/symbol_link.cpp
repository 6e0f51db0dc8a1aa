// `symbol_link`: link the shared skill folder into an agent's skill directory (hidden).
#include "cmd/symbol_link.h"

#include <memory>

#include "cmd/session.h"
#include "selfmanage/skill_link.h"

namespace vx::cmd {

namespace {

// Links the skill into the directory given as the one argument and prints the resulting message,
// or returns the error to the caller; exactArgs(1) is what makes reading args[0] valid.
Status runSymbolLink(cli::Invocation& inv) {
  auto message = selfmanage::SymlinkSkill(inv.args[0]);
  if (!message) return std::unexpected(message.error());
  inv.io.out.write(*message + "\n");
  return {};
}

}  // namespace

void addSymbolLinkCommand(cli::Command& root) {
  cli::Command& symbolLinkCmd = root.addOwnedCommand(std::make_unique<cli::Command>());
  symbolLinkCmd.use = "symbol_link [target-directory]";
  symbolLinkCmd.shortHelp = "Create a symlink of the vx skill at the specified directory";
  symbolLinkCmd.args = cli::exactArgs(1);
  symbolLinkCmd.argCompletion = cli::Completion::Files;
  symbolLinkCmd.hidden = true;
  // Replaces the root's context check, so the command runs without a task ID, space root or stored
  // token.
  symbolLinkCmd.persistentPreRun = noPreRun;
  symbolLinkCmd.run = runSymbolLink;
}

}  // namespace vx::cmd
