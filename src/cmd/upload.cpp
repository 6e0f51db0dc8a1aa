// `upload`: send local files and folders to the space in one multipart request.
#include "cmd/upload.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <fmt/format.h>

#include "base/exit.h"
#include "base/fs.h"
#include "base/interrupt.h"
#include "cmd/consent.h"
#include "cmd/session.h"
#include "cmd/tool_call.h"
#include "localfs/collect.h"
#include "render/progress.h"
#include "render/transfer.h"

namespace vx::cmd {

namespace {

struct UploadOptions {
  std::string destDir;
  bool yes = false, overwrite = false;
};

std::vector<render::SkippedFile> explainedSkips(const localfs::Plan& plan) {
  std::vector<render::SkippedFile> skips;
  skips.reserve(plan.explained.size());
  for (const localfs::SkippedEntry& e : plan.explained) skips.push_back({e.RelPath, e.Reason});
  return skips;
}

// The preview of a big plan is one line per file with nothing else printed meanwhile, so it is
// written in chunks: a system call per line would cost as much as collecting the plan.
void preview(Streams& io, const localfs::Plan& plan, const std::string& spaceRoot,
             const std::string& destDir) {
  std::vector<render::PlannedFile> files;
  files.reserve(plan.files.size());
  for (const localfs::File& f : plan.files) files.push_back({f.RelPath, f.Size});
  ChunkedWriter w(io.err);
  render::UploadPreview(w, files, spaceRoot, destDir, plan.skipped, explainedSkips(plan));
}

[[noreturn]] void failUpload(Streams& io, const std::string& message) {
  io.err.write(fmt::format("error [UPLOAD]: {}\n", message));
  exitProcess(ExitStatus::Failed);
}

// The text fields of the form: the space, the space path of every file in plan order, and
// the overwrite switch only when asked for.
std::map<std::string, std::string> formFields(const std::vector<localfs::File>& files,
                                              const std::string& spaceRoot, bool overwrite) {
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
  if (overwrite) fields["overwrite"] = "true";
  return fields;
}

// What an interrupted upload leaves behind depends on whether the service got the whole body.
std::string interruptedMessage(int64_t sent, int64_t total) {
  if (total > 0 && sent == total) {
    return "interrupted after the whole body was sent; the service may have stored the files: run the "
           "same upload again to see what is there";
  }
  return fmt::format("interrupted after sending {} of {}; the upload did not complete",
                     render::formatSize(sent), render::formatSize(total));
}

// Sends the form with the progress line on a terminal. Ctrl-C or SIGTERM meanwhile stops the
// transfer and ends the process with the signal's status; once an answer has come, it is too
// late to stop anything and the answer is reported as usual.
Result<client::Answer> send(const ToolCall& call, bool jsonOutput,
                            const std::map<std::string, std::string>& fields,
                            const std::vector<std::string>& localPaths,
                            const std::vector<std::string>& fileNames) {
  Streams& io = call.io;
  render::TransferProgress progress(io.err, jsonOutput);
  InterruptCatcher interrupt;
  int64_t sent = 0, total = 0;
  auto onProgress = [&](int64_t nowSent, int64_t nowTotal) {
    sent = nowSent;
    total = nowTotal;
    if (io.errIsTerminal) progress.update(sent, total);
    return interrupt.caught() == 0;
  };
  auto answer = call.client.Upload(apiPath("tools/upload/batch"), fields, localPaths, fileNames, onProgress);
  // A passed-through answer is already printed, and the line went once the body was out.
  if (!jsonOutput || !answer) progress.erase();
  if (!answer && interrupt.caught()) {
    io.err.write(fmt::format("error [UPLOAD]: {}\n", interruptedMessage(sent, total)));
    exitProcessWithCode(statusForSignal(interrupt.caught()));
  }
  return answer;
}

// `jsonOutput`: the answer passes through unrendered (--json).
Status runUpload(const UploadOptions& opts, const ToolCall& call, bool jsonOutput,
                 const std::vector<std::string>& localArgs, const HeldBack& heldBack) {
  Streams& io = call.io;
  const std::string& spaceRoot = call.context.spaceRoot;
  auto plan = localfs::Collect(localArgs, opts.destDir);
  if (!plan) failUpload(io, plan.error().message);
  const std::vector<localfs::File>& files = plan->files;
  if (files.empty()) {
    render::UploadSkipWarnings(io.err, explainedSkips(*plan));
    failUpload(io, "no files to upload after skipping");
  }

  if (!heldBack.needsYes()) {
    preview(io, *plan, spaceRoot, opts.destDir);
    return {};
  }
  if (!opts.yes) {
    preview(io, *plan, spaceRoot, opts.destDir);
    io.err.write("\nUse --yes to proceed with upload.\n");
    exitProcess(ExitStatus::Failed);
  }

  // Said before sending, so that a link left out is known however the upload ends.
  render::UploadSkipWarnings(io.err, explainedSkips(*plan));

  std::vector<std::string> localPaths, fileNames;
  localPaths.reserve(files.size());
  fileNames.reserve(files.size());
  for (const localfs::File& f : files) {
    localPaths.push_back(f.LocalPath);
    // The name alone, at either separator on Windows: the rest of a local path is not the
    // service's to see.
    fileNames.push_back(baseOf(f.LocalPath));
  }

  auto answer = send(call, jsonOutput, formFields(files, spaceRoot, opts.overwrite), localPaths, fileNames);
  if (!answer) failUpload(io, answer.error().message);
  if (!answer->hasResult()) return {};

  io.err.write(fmt::format("Uploading {} files to {}/{}...\n", files.size(), spaceRoot, opts.destDir));
  render::UploadSummary(io.err, answer->result);
  return {};
}

}  // namespace

void addUploadCommand(cli::Command& root, Session& session) {
  cli::Command& uploadCmd = root.addOwnedCommand(std::make_unique<cli::Command>());
  uploadCmd.use = "upload <local-path...>";
  uploadCmd.shortHelp = "Upload local files or folders to a space";
  uploadCmd.args = cli::minimumArgs(1);
  uploadCmd.argCompletion = cli::Completion::Files;
  auto opts = std::make_shared<UploadOptions>();
  uploadCmd.run = [&session, opts](cli::Invocation& inv) {
    return runUpload(*opts, session.toolCall(inv.io), session.jsonOutput(), inv.args,
                     uploadHeldBack(parsedLine(inv)));
  };
  session.heldBack().add(uploadCmd, uploadHeldBack);
  cli::FlagSet& f = uploadCmd.flags();
  f.addString("dest-dir", &opts->destDir, "/", "Target directory within the space");
  f.addBool("dry-run", nullptr, false, "Preview upload plan without uploading");
  f.addBool("yes", &opts->yes, false, "Skip confirmation and proceed", 'y');
  f.addBool("overwrite", &opts->overwrite, false, "Overwrite existing files without conflict detection");
}

}  // namespace vx::cmd
