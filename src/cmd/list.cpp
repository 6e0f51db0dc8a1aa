// `list`: the spaces the signed-in user can reach, as an aligned table.
#include "cmd/list.h"

#include <memory>

#include "cmd/session.h"
#include "cmd/tool_call.h"
#include "net/url.h"
#include "render/table.h"
#include "result/fields.h"
#include "text/strings.h"

namespace vx::cmd {

namespace {

// Fetches the spaces with one GET request, narrowed by role when one is given, and prints them as
// a table on standard output. The pre-run step ensures credentials before the run step asks the
// session for its client. The role reaches the request through options shared by the flag and the
// run callback.
struct ListOptions {
  std::string role;
};

Status runList(const ListOptions& opts, client::Client& client, Streams& io) {
  std::string path = apiPath("tools/spaces");
  // A role of only blanks counts as not given; " admin " becomes "?relation=admin".
  if (const std::string role = text::trim(opts.role); !role.empty())
    path += "?relation=" + net::queryEscape(role);
  auto answer = client.Get(path);
  // Unlike the other tool commands, a failed read or decode goes back to the parser as an error.
  if (!answer) return std::unexpected(answer.error());
  // An answer without a result prints nothing here and still returns success.
  if (!answer->hasResult()) return {};
  const nlohmann::json& result = answer->result;
  // A request can succeed while its body reports failure, so this is checked apart from the error
  // above.
  if (!result::isTrue(result, "success")) exitWithErrorBlock(io, result);
  render::SpacesTable(io.out, result);
  return {};
}

}  // namespace

void addListCommand(cli::Command& root, Session& session) {
  cli::Command& listCmd = root.addOwnedCommand(std::make_unique<cli::Command>());
  listCmd.use = "list";
  listCmd.shortHelp = "List available spaces in the knowledge store";
  listCmd.longHelp = R"(List spaces you can access via the tools API.

Columns:
  OWNER    — space creator (who created it; not your role)
  RELATION — your relationship to the space:
             personal → your nuvo-{usercode} space
             owner    → you created the space
             admin / member / worker → from space_members.role when not owner

Filter: --role personal|owner|admin|member|worker|other)";
  // Extra words are accepted but never reach runList.
  listCmd.args = cli::arbitraryArgs();
  listCmd.persistentPreRun = [&session](cli::Invocation& inv) {
    session.ensureAuth(inv.io);
    return Status{};
  };
  auto opts = std::make_shared<ListOptions>();
  // The client is fetched inside the callback, after ensureAuth has run, not at registration.
  listCmd.run = [&session, opts](cli::Invocation& inv) { return runList(*opts, session.client(), inv.io); };
  listCmd.flags()
      .addString("role", &opts->role, "", "Filter by RELATION: personal, owner, admin, member, worker, other")
      .completeWith({"personal", "owner", "admin", "member", "worker", "other"});
}

}  // namespace vx::cmd
