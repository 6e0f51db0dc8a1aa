// `upload`: send local files and folders to the space in one multipart request.
#include "cmd/root.h"

namespace vx::cmd {

namespace {

cli::Command uploadCmd;
std::string uploadDestDir;
bool uploadDryRun = false, uploadYes = false, uploadOverwrite = false;

}  // namespace

void addUploadCommand(cli::Command& root) {
  uploadCmd.use = "upload <local-path...>";
  uploadCmd.shortHelp = "Upload local files or folders to a space";
  uploadCmd.args = cli::minimumArgs(1);
  uploadCmd.run = notImplemented;
  cli::FlagSet& f = uploadCmd.flags();
  f.addString("dest-dir", &uploadDestDir, "/", "Target directory within the space");
  f.addBool("dry-run", &uploadDryRun, false, "Preview upload plan without uploading");
  f.addBool("yes", &uploadYes, false, "Skip confirmation and proceed", 'y');
  f.addBool("overwrite", &uploadOverwrite, false, "Overwrite existing files without conflict detection");
  root.addCommand(uploadCmd);
}

}  // namespace vx::cmd
