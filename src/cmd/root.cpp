// The command registry: the root command and every command group in help order.
//
// How to add a command:
//  1. Write src/cmd/<group>.{h,cpp} with add<Name>Command(parent, session): its usage, argument
//     rule, flags and run step; a step that needs no service sets persistentPreRun = noPreRun.
//  2. A command that waits for --yes registers its consent rule there (session.heldBack().add),
//     so the agent hook asks before a line that confirms it.
//  3. Call add<Name>Command below, where it should stand in help.
//  4. Tests: tests/unit/cmd/<group>_test.cpp for its helpers, tests/e2e/<group>_test.cpp against
//     the loopback server. Completions and the man page follow from the tree (vx-docgen).
//
// How to add an agent:
//  1. Add its row to src/config/agents.cpp: channel, name, command (also its skill folder),
//     aliases, host variables and npm package. Channel detection, sign-in hints, the hook's
//     command names and purge follow from it.
//  2. Build, then copy build/doc/agents.tsv to packaging/agents.tsv (ctest -R agent_lists says
//     when they differ): the skill folder, the scripts' agents.json, the npm package and the
//     Debian links are written from it, the skill from skill/agent-SKILL.md.in and the package
//     from packaging/npm/package.json.in.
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
