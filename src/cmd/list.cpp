// `list`: the spaces the signed-in user can reach, as an aligned table.
#include "base/exit.h"
#include "cmd/root.h"
#include "render/table.h"
#include "text/fields.h"
#include "text/strings.h"

namespace vx::cmd {

namespace {

cli::Command listCmd;
std::string listRole;

Status listPreRun(cli::Invocation& inv) {
  ensureAuth(inv.io);
  return {};
}

// One value for a URL query: unreserved characters stay, a space becomes "+", every other byte
// is percent-encoded.
std::string queryEscape(std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '_' || c == '.' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

Status runList(cli::Invocation& inv) {
  std::string path = apiPath("tools/spaces");
  if (const std::string role = text::trim(listRole); !role.empty()) path += "?relation=" + queryEscape(role);
  auto answer = api->Get(path);
  // Unlike the other tool commands, a failed read or decode goes back to the shell.
  if (!answer) return std::unexpected(answer.error());
  if (!*answer) return {};
  const nlohmann::json& result = **answer;
  if (!text::isTrue(result, "success")) fail(inv.io, result);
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
