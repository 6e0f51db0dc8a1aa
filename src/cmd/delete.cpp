// `delete`: remove files and folders of the space after a service-side preview.
#include "cmd/root.h"

namespace vx::cmd {

namespace {

cli::Command deleteCmd;
bool deleteDryRun = false, deleteYes = false;

}  // namespace

void addDeleteCommand(cli::Command& root) {
  deleteCmd.use = "delete <remote-path...>";
  deleteCmd.shortHelp = "Delete files or folders from a space";
  deleteCmd.args = cli::minimumArgs(1);
  deleteCmd.run = notImplemented;
  deleteCmd.flags().addBool("dry-run", &deleteDryRun, false, "Preview delete plan without deleting");
  deleteCmd.flags().addBool("yes", &deleteYes, false, "Skip confirmation and proceed", 'y');
  root.addCommand(deleteCmd);
}

}  // namespace vx::cmd
