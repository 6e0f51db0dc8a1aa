// `list`: the spaces the signed-in user can reach, as an aligned table.
#include "cmd/root.h"

namespace vx::cmd {

namespace {

cli::Command listCmd;
std::string listRole;

Status listPreRun(cli::Invocation& inv) {
  ensureAuth(inv.io);
  return {};
}

}  // namespace

void addListCommand(cli::Command& root) {
  listCmd.use = "list";
  listCmd.shortHelp = "List available spaces in the knowledge store";
  listCmd.longHelp =
      "List spaces you can access via the tools API.\n\nColumns:\n  OWNER    — space creator (who created it; not "
      "your role)\n  RELATION — your relationship to the space:\n             personal → your nuvo-{usercode} "
      "space\n             owner    → you created the space\n             admin / member / worker → from "
      "space_members.role when not owner\n\nFilter: --role personal|owner|admin|member|worker|other";
  listCmd.args = cli::arbitraryArgs();
  listCmd.persistentPreRun = listPreRun;
  listCmd.run = notImplemented;
  listCmd.flags().addString("role", &listRole, "",
                            "Filter by RELATION: personal, owner, admin, member, worker, other");
  root.addCommand(listCmd);
}

}  // namespace vx::cmd
