// The command registry: the root command and every command group in help order.
#include "cmd/root.h"

#include "base/exit.h"
#include "cli/command.h"
#include "cmd/delete.h"
#include "cmd/exec.h"
#include "cmd/hook.h"
#include "cmd/list.h"
#include "cmd/login.h"
#include "cmd/patch.h"
#include "cmd/purge.h"
#include "cmd/read.h"
#include "cmd/search.h"
#include "cmd/session.h"
#include "cmd/symbol_link.h"
#include "cmd/upload.h"
#include "cmd/write.h"
#include "config/channel.h"

namespace vx::cmd {

void buildCommandTree(cli::Command& root, Session& session, std::string name) {
  root.use = std::move(name);
  root.shortHelp = "Tessaly CLI — access team shared knowledge via the Tessaly API";
  root.version = Version;
  session.attach(root);

  addReadCommands(root, session);
  cli::Command& write = addWriteCommands(root, session);
  addWritePatchCommand(write, session);
  addSearchCommand(root, session);
  addExecCommands(root, session);
  addListCommand(root, session);
  addUploadCommand(root, session);
  addDeleteCommand(root, session);
  addLoginCommands(root);
  addPurgeCommand(root);
  addSymbolLinkCommand(root);
  addHookCommand(root, session);
  cli::addDefaultCommands(root);
}

void Execute(const std::vector<std::string>& args, Streams& io) {
  // The session outlives the tree: the tree's flags and steps refer to it.
  Session session;
  cli::Command root;
  buildCommandTree(root, session, config::invocationCommandName(args.empty() ? std::string() : args.front()));

  std::vector<std::string> rest(args.empty() ? args.begin() : args.begin() + 1, args.end());
  if (!cli::execute(root, rest, io)) exitProcess(ExitStatus::Usage);
}

}  // namespace vx::cmd
