// `upload`: send local files and folders to the space in one multipart request.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "base/exit.h"
#include "cmd/root.h"
#include "localfs/collect.h"
#include "render/transfer.h"

namespace vx::cmd {

namespace {

cli::Command uploadCmd;
std::string uploadDestDir;
bool uploadDryRun = false, uploadYes = false, uploadOverwrite = false;

// A one-line transfer indicator for large bodies sent from a terminal. The line is drawn with
// the cursor put back at its start, so text that follows without an erase (the client's own
// network error, which is longer) overwrites it instead of running on after it.
class TransferProgress {
 public:
  // `eraseWhenSent`: clear the line as soon as the body is out, for when the client itself
  // prints the answer (pass-through), which an erase afterwards would wipe.
  TransferProgress(Writer& w, bool eraseWhenSent) : w_(w), eraseWhenSent_(eraseWhenSent) {}

  void update(int64_t sent, int64_t total) {
    if (total <= kMinBody || sent < 0 || sent > total) return;
    if (sent == total && eraseWhenSent_) {
      erase();
      return;
    }
    const int percent = static_cast<int>(sent * 100 / total);
    const auto now = std::chrono::steady_clock::now();
    // The last step is always drawn, so a fast send does not stop short of 100%.
    if (shown_ && (percent == percent_ || (now - drawn_ < kInterval && sent != total))) return;
    w_.write(fmt::format("\rSending {:3}% ({} of {})\x1b[K\r", percent, render::formatSize(sent),
                         render::formatSize(total)));
    shown_ = true;
    percent_ = percent;
    drawn_ = now;
  }

  // Clears the line, if one was drawn, before the next message.
  void erase() {
    if (shown_) w_.write("\r\x1b[K");
    shown_ = false;
  }

 private:
  static constexpr int64_t kMinBody = int64_t{8} << 20;
  static constexpr std::chrono::milliseconds kInterval{100};

  Writer& w_;
  bool eraseWhenSent_;
  bool shown_ = false;
  int percent_ = -1;
  std::chrono::steady_clock::time_point drawn_;
};

// Gathers writes into large chunks. The preview of a big plan is one line per file and nothing
// else is printed meanwhile, so chunking keeps the order of both streams while sparing a system
// call per line (which otherwise costs as much as collecting the plan).
class ChunkedWriter final : public Writer {
 public:
  explicit ChunkedWriter(Writer& to) : to_(to) {}
  ~ChunkedWriter() override { flush(); }
  ChunkedWriter(const ChunkedWriter&) = delete;
  ChunkedWriter& operator=(const ChunkedWriter&) = delete;

  void write(std::string_view bytes) override {
    pending_ += bytes;
    if (pending_.size() >= kChunk) flush();
  }
  void flush() {
    if (!pending_.empty()) to_.write(pending_);
    pending_.clear();
  }

 private:
  static constexpr size_t kChunk = 64 << 10;
  Writer& to_;
  std::string pending_;
};

void preview(Streams& io, const localfs::Plan& plan) {
  ChunkedWriter w(io.err);
  render::UploadPreview(w, plan.files, spaceRoot, uploadDestDir, plan.skipped);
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

  TransferProgress progress(io.err, jsonOutput);
  std::function<void(int64_t, int64_t)> onProgress;
  if (io.errIsTerminal)
    onProgress = [&progress](int64_t sent, int64_t total) { progress.update(sent, total); };
  auto answer =
      api->Upload(apiPath("tools/upload/batch"), formFields(files), localPaths, fileNames, onProgress);
  // A passed-through answer is already printed, and the line went once the body was out.
  if (!jsonOutput || !answer) progress.erase();
  if (!answer) failUpload(io, answer.error().message);
  if (!*answer) return {};

  io.err.write(fmt::format("Uploading {} files to {}/{}...\n", files.size(), spaceRoot, uploadDestDir));
  render::UploadSummary(io.err, **answer);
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
