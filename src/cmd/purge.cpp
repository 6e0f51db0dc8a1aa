// `purge`: run the installed removal script.
#include "cmd/purge.h"

#include <memory>

#include "cmd/session.h"
#include "config/agents.h"
#include "selfmanage/purge.h"

namespace vx::cmd {

namespace {

// The script does the removing and prints what it removed; we only report its failure.
Status runPurge(cli::Invocation& inv) {
  if (!inv.args.empty()) return selfmanage::PurgeAgents(inv.args);
  return selfmanage::Purge();
}

}  // namespace

void addPurgeCommand(cli::Command& root) {
  cli::Command& purgeCmd = root.addOwnedCommand(std::make_unique<cli::Command>());
  purgeCmd.use = "purge [cc|hermes|openclaw]...";
  purgeCmd.shortHelp = "Remove vx install; no args = full uninstall including credentials";
  purgeCmd.longHelp =
      "Remove vx from this machine.\n\n"
      "  vx purge              — full uninstall (all agents, credentials, npm packages)\n"
      "  vx purge hermes       — remove Hermes skill/hooks/npm only\n"
      "  vx purge cc openclaw  — remove listed agents; keep others and credentials\n\n"
      "Agent aliases: cc, claudecode, claude-code, hermes, openclaw.";
  purgeCmd.args = cli::arbitraryArgs();
  purgeCmd.argCompletion = cli::Completion::Choices;
  // Every alias that names an agent's skill folder.
  for (const config::Agent& agent : config::agents()) {
    purgeCmd.argChoices.insert(purgeCmd.argChoices.end(), agent.purgeAliases.begin(),
                               agent.purgeAliases.end());
  }
  purgeCmd.persistentPreRun = noPreRun;
  purgeCmd.run = runPurge;
}

}  // namespace vx::cmd
