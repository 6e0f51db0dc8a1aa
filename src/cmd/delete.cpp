// `delete`: remove files and folders of the space after a service-side preview.
#include <fmt/format.h>

#include "base/exit.h"
#include "cmd/root.h"
#include "render/transfer.h"

namespace vx::cmd {

namespace {

cli::Command deleteCmd;
bool deleteDryRun = false, deleteYes = false;

// One batch request; the plan is always the service's. Ends the process with status 1 when the
// answer cannot be read.
client::Answer postBatch(Streams& io, const std::vector<std::string>& paths, bool dryRun) {
  const nlohmann::json payload = {{"space_id", spaceRoot}, {"paths", paths}, {"dry_run", dryRun}};
  auto answer = api->Post(apiPath("tools/delete/batch"), payload);
  if (!answer) {
    io.err.write(fmt::format("error [DELETE]: {}\n", answer.error().message));
    exitProcess(1);
  }
  return std::move(*answer);
}

Status runDelete(cli::Invocation& inv) {
  Streams& io = inv.io;
  // --dry-run wins over --yes: a preview never deletes.
  if (deleteDryRun || !deleteYes) {
    auto answer = postBatch(io, inv.args, true);
    if (!answer.hasResult()) return {};
    render::DeletePreview(io.err, answer.result, spaceRoot);
    io.err.write("\nUse --yes to proceed with deletion.\n");
    if (!deleteDryRun) exitProcess(1);
    return {};
  }
  io.err.write(fmt::format("Deleting from {}...\n", spaceRoot));
  auto answer = postBatch(io, inv.args, false);
  if (answer.hasResult()) render::DeleteSummary(io.err, answer.result);
  return {};
}

}  // namespace

void addDeleteCommand(cli::Command& root) {
  deleteCmd.use = "delete <remote-path...>";
  deleteCmd.shortHelp = "Delete files or folders from a space";
  deleteCmd.args = cli::minimumArgs(1);
  deleteCmd.run = runDelete;
  deleteCmd.flags().addBool("dry-run", &deleteDryRun, false, "Preview delete plan without deleting");
  deleteCmd.flags().addBool("yes", &deleteYes, false, "Skip confirmation and proceed", 'y');
  root.addCommand(deleteCmd);
}

}  // namespace vx::cmd
