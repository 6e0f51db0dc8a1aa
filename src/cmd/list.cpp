// `list`: the spaces the signed-in user can reach, as an aligned table.
#include "base/exit.h"
#include "cmd/root.h"
#include "net/url.h"
#include "render/table.h"
#include "result/fields.h"
#include "text/strings.h"

namespace vx::cmd {

namespace {

cli::Command listCmd;
std::string listRole;

Status listPreRun(cli::Invocation& inv) {
  ensureAuth(inv.io);
  return {};
}

Status runList(cli::Invocation& inv) {
  std::string path = apiPath("tools/spaces");
  if (const std::string role = text::trim(listRole); !role.empty())
    path += "?relation=" + net::queryEscape(role);
  auto answer = api->Get(path);
  // Unlike the other tool commands, a failed read or decode goes back to the shell.
  if (!answer) return std::unexpected(answer.error());
  if (!answer->hasResult()) return {};
  const nlohmann::json& result = answer->result;
  if (!result::isTrue(result, "success")) fail(inv.io, result);
  render::SpacesTable(inv.io.out, result);
  return {};
}

}  // namespace

void addListCommand(cli::Command& root) {
  listCmd.use = "list";
  listCmd.shortHelp = "List available spaces in the knowledge store";
  listCmd.longHelp =
      "List spaces you can access via the tools API.\n\nColumns:\n  OWNER    — space creator (who created "
      "it; not "
      "your role)\n  RELATION — your relationship to the space:\n             personal → your "
      "nuvo-{usercode} "
      "space\n             owner    → you created the space\n             admin / member / worker → from "
      "space_members.role when not owner\n\nFilter: --role personal|owner|admin|member|worker|other";
  listCmd.args = cli::arbitraryArgs();
  listCmd.persistentPreRun = listPreRun;
  listCmd.run = runList;
  listCmd.flags().addString("role", &listRole, "",
                            "Filter by RELATION: personal, owner, admin, member, worker, other");
  root.addCommand(listCmd);
}

}  // namespace vx::cmd
