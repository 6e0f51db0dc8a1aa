// `delete`: remove files and folders of the space after a service-side preview.
#include "cmd/delete.h"

#include <memory>

#include <fmt/format.h>

#include "base/exit.h"
#include "cmd/consent.h"
#include "cmd/session.h"
#include "cmd/tool_call.h"
#include "render/transfer.h"

namespace vx::cmd {

namespace {

// Sends the given paths to the service's batch delete endpoint, either as a dry run that is
// rendered as a preview or as the real deletion. One run makes a single request, so a confirmed
// delete goes out without a preview first. The parsed command line is judged by deleteHeldBack,
// and runDelete combines that verdict with --yes to choose the request.
struct DeleteOptions {
  bool yes = false;
};

// One batch request; the plan is always the service's. Ends the process with status 1 when the
// answer cannot be read.
client::Answer postBatch(const ToolCall& call, const std::vector<std::string>& paths, bool dryRun) {
  const nlohmann::json payload = {
      {"space_id", call.context.spaceRoot}, {"paths", paths}, {"dry_run", dryRun}};
  auto answer = call.client.Post(apiPath("tools/delete/batch"), payload);
  if (!answer) {
    call.io.err.write(fmt::format("error [DELETE]: {}\n", answer.error().message));
    exitProcess(ExitStatus::Failed);
  }
  return std::move(*answer);
}

Status runDelete(const DeleteOptions& opts, const ToolCall& call, const std::vector<std::string>& paths,
                 const HeldBack& heldBack) {
  Streams& io = call.io;
  const std::string& spaceRoot = call.context.spaceRoot;
  if (!heldBack.needsYes() || !opts.yes) {
    auto answer = postBatch(call, paths, true);
    if (!answer.hasResult()) return {};
    render::DeletePreview(io.err, answer.result, spaceRoot);
    io.err.write("\nUse --yes to proceed with deletion.\n");
    if (heldBack.needsYes()) exitProcess(ExitStatus::Failed);
    return {};
  }
  io.err.write(fmt::format("Deleting from {}...\n", spaceRoot));
  auto answer = postBatch(call, paths, false);
  if (answer.hasResult()) render::DeleteSummary(io.err, answer.result);
  return {};
}

}  // namespace

void addDeleteCommand(cli::Command& root, Session& session) {
  cli::Command& deleteCmd = root.addOwnedCommand(std::make_unique<cli::Command>());
  deleteCmd.use = "delete <remote-path...>";
  deleteCmd.shortHelp = "Delete files or folders from a space";
  deleteCmd.args = cli::minimumArgs(1);
  auto opts = std::make_shared<DeleteOptions>();
  deleteCmd.run = [&session, opts](cli::Invocation& inv) {
    return runDelete(*opts, session.toolCall(inv.io), inv.args, deleteHeldBack(parsedLine(inv)));
  };
  // The hook looks up this same rule, so both judge a delete line alike.
  session.heldBack().add(deleteCmd, deleteHeldBack);
  // No variable is bound, so runDelete can feel this flag only through deleteHeldBack's verdict.
  deleteCmd.flags().addBool("dry-run", nullptr, false, "Preview delete plan without deleting");
  deleteCmd.flags().addBool("yes", &opts->yes, false, "Skip confirmation and proceed", 'y');
}

}  // namespace vx::cmd
