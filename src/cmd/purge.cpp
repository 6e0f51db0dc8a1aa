// `purge`: run the installed removal script.
#include "cmd/purge.h"

#include <memory>

#include "base/exit.h"
#include "cmd/session.h"
#include "config/agents.h"
#include "selfmanage/purge.h"

namespace vx::cmd {

namespace {

// The script does the removing and prints what it removed; we only report its failure. A script
// that failed has said what went wrong, in one line, which no usage text should bury: status 1.
Status runPurge(cli::Invocation& inv) {
  auto done = inv.args.empty() ? selfmanage::Purge() : selfmanage::PurgeAgents(inv.args);
  if (done) return {};
  if (done.error().stage == selfmanage::PurgeError::Stage::Setup) return std::unexpected(done.error().error);
  if (!done.error().error.message.empty()) inv.io.err.write(done.error().error.message + "\n");
  exitProcess(ExitStatus::Failed);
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
