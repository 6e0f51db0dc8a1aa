// `upload`: send local files and folders to the space in one multipart request.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include <fmt/format.h>

#include "base/exit.h"
#include "cmd/root.h"
#include "localfs/collect.h"
#include "render/progress.h"
#include "render/transfer.h"

namespace vx::cmd {

namespace {

cli::Command uploadCmd;
std::string uploadDestDir;
bool uploadDryRun = false, uploadYes = false, uploadOverwrite = false;

// The preview of a big plan is one line per file with nothing else printed meanwhile, so it is
// written in chunks: a system call per line would cost as much as collecting the plan.
void preview(Streams& io, const localfs::Plan& plan) {
  std::vector<render::PlannedFile> files;
  files.reserve(plan.files.size());
  for (const localfs::File& f : plan.files) files.push_back({f.RelPath, f.Size});
  ChunkedWriter w(io.err);
  render::UploadPreview(w, files, spaceRoot, uploadDestDir, plan.skipped);
}

[[noreturn]] void failUpload(Streams& io, const std::string& message) {
  io.err.write(fmt::format("error [UPLOAD]: {}\n", message));
  exitProcess(1);
}

// The text fields of the form: the space, the space path of every file in plan order, and
// the overwrite switch only when asked for.
std::map<std::string, std::string> formFields(const std::vector<localfs::File>& files) {
  nlohmann::json relPaths = nlohmann::json::array();
  for (const localfs::File& f : files) {
    std::string rel = f.RelPath;
    std::replace(rel.begin(), rel.end(), '\\', '/');
    relPaths.push_back(std::move(rel));
  }
  // File names are bytes, not always UTF-8: invalid sequences go as U+FFFD instead of failing.
  std::map<std::string, std::string> fields = {
      {"space_id", spaceRoot},
      {"relative_paths", relPaths.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)}};
  if (uploadOverwrite) fields["overwrite"] = "true";
  return fields;
}

Status runUpload(cli::Invocation& inv) {
  Streams& io = inv.io;
  auto plan = localfs::Collect(inv.args, uploadDestDir);
  if (!plan) failUpload(io, plan.error().message);
  const std::vector<localfs::File>& files = plan->files;
  if (files.empty()) failUpload(io, "no files to upload after skipping");

  if (uploadDryRun) {
    preview(io, *plan);
    return {};
  }
  if (!uploadYes) {
    preview(io, *plan);
    io.err.write("\nUse --yes to proceed with upload.\n");
    exitProcess(1);
  }

  std::vector<std::string> localPaths, fileNames;
  localPaths.reserve(files.size());
  fileNames.reserve(files.size());
  for (const localfs::File& f : files) {
    localPaths.push_back(f.LocalPath);
    fileNames.push_back(f.LocalPath.substr(f.LocalPath.rfind('/') + 1));
  }

  render::TransferProgress progress(io.err, jsonOutput);
  std::function<void(int64_t, int64_t)> onProgress;
  if (io.errIsTerminal)
    onProgress = [&progress](int64_t sent, int64_t total) { progress.update(sent, total); };
  auto answer =
      api->Upload(apiPath("tools/upload/batch"), formFields(files), localPaths, fileNames, onProgress);
  // A passed-through answer is already printed, and the line went once the body was out.
  if (!jsonOutput || !answer) progress.erase();
  if (!answer) failUpload(io, answer.error().message);
  if (!answer->hasResult()) return {};

  io.err.write(fmt::format("Uploading {} files to {}/{}...\n", files.size(), spaceRoot, uploadDestDir));
  render::UploadSummary(io.err, answer->result);
  return {};
}

}  // namespace

void addUploadCommand(cli::Command& root) {
  uploadCmd.use = "upload <local-path...>";
  uploadCmd.shortHelp = "Upload local files or folders to a space";
  uploadCmd.args = cli::minimumArgs(1);
  uploadCmd.run = runUpload;
  cli::FlagSet& f = uploadCmd.flags();
  f.addString("dest-dir", &uploadDestDir, "/", "Target directory within the space");
  f.addBool("dry-run", &uploadDryRun, false, "Preview upload plan without uploading");
  f.addBool("yes", &uploadYes, false, "Skip confirmation and proceed", 'y');
  f.addBool("overwrite", &uploadOverwrite, false, "Overwrite existing files without conflict detection");
  root.addCommand(uploadCmd);
}

}  // namespace vx::cmd
