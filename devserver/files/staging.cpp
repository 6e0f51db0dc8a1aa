// All-or-nothing file changes.
#include "files/staging.h"

#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "files/file_io.h"

namespace dev::files {

namespace fs = std::filesystem;

namespace {

// What a path held before the commit, to put back after a failed write.
struct Snapshot {
  fs::path target;
  enum class Kind { absent, file, link } kind = Kind::absent;
  std::string content;    // the file's bytes, or the link's target
  fs::path firstMissing;  // the outermost folder above `target` that the write will create, if any
};

fs::path firstMissingFolder(const fs::path& target) {
  fs::path missing;
  std::error_code ec;
  for (fs::path p = target.parent_path(); !p.empty() && !fs::exists(fs::symlink_status(p, ec));
       p = p.parent_path()) {
    missing = p;
  }
  return missing;
}

std::expected<Snapshot, std::string> snapshot(const fs::path& target) {
  Snapshot snap;
  snap.target = target;
  snap.firstMissing = firstMissingFolder(target);
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(target, ec);
  if (fs::is_symlink(st)) {
    snap.kind = Snapshot::Kind::link;
    snap.content = fs::read_symlink(target, ec).string();
  } else if (fs::is_regular_file(st)) {
    auto content = readWhole(target);
    if (!content) return std::unexpected(content.error());
    snap.kind = Snapshot::Kind::file;
    snap.content = std::move(*content);
  }
  return snap;
}

// Best effort: the commit is already failing, and a second failure here has no better answer.
void restore(const Snapshot& snap) {
  std::error_code ec;
  switch (snap.kind) {
    case Snapshot::Kind::absent:
      fs::remove(snap.target, ec);
      // Folders made for the write go too; one still holding another file fails to go,
      // and goes with the restore of that file.
      for (fs::path p = snap.target.parent_path(); !snap.firstMissing.empty(); p = p.parent_path()) {
        fs::remove(p, ec);
        if (p == snap.firstMissing) break;
      }
      break;
    case Snapshot::Kind::file:
      (void)writeWhole(snap.target, snap.content);
      break;
    case Snapshot::Kind::link:
      fs::remove(snap.target, ec);
      fs::create_symlink(snap.content, snap.target, ec);
      break;
  }
}

std::expected<void, std::string> put(const fs::path& target, const std::optional<std::string>& content) {
  if (content) return writeWhole(target, *content);
  std::error_code ec;
  fs::remove(target, ec);
  if (ec) return std::unexpected(fmt::format("cannot delete {}: {}", target.string(), ec.message()));
  return {};
}

}  // namespace

std::expected<std::optional<std::string>, api::ToolError> FileSet::current(const fs::path& target,
                                                                           const std::string& shown,
                                                                           bool linkItself) const {
  if (auto it = staged_.find(target); it != staged_.end()) return it->second;
  std::error_code ec;
  if (linkItself && fs::is_symlink(fs::symlink_status(target, ec))) return std::optional<std::string>{""};
  const fs::file_status st = fs::status(target, ec);
  if (fs::is_directory(st)) {
    return std::unexpected(
        api::ToolError{api::kInvalidArgument, fmt::format("{} is a folder, not a file", shown)});
  }
  if (!fs::exists(st)) return std::optional<std::string>{};
  auto content = readWhole(target);
  if (!content) return std::unexpected(api::ToolError{api::kInternal, content.error()});
  return std::optional<std::string>{std::move(*content)};
}

void FileSet::stage(const fs::path& target, std::optional<std::string> content) {
  staged_[target] = std::move(content);
}

std::expected<void, api::ToolError> FileSet::commit() const {
  std::vector<Snapshot> originals;
  for (const auto& [target, _] : staged_) {
    auto before = snapshot(target);
    if (!before) return std::unexpected(api::ToolError{api::kInternal, before.error()});
    originals.push_back(std::move(*before));
  }
  size_t done = 0;
  for (const auto& [target, content] : staged_) {
    if (auto ok = put(target, content); !ok) {
      // The failed write is undone too: it may have made folders before failing.
      for (size_t k = done + 1; k-- > 0;) restore(originals[k]);
      return std::unexpected(api::ToolError{api::kInternal, ok.error() + "; no file was changed"});
    }
    ++done;
  }
  return {};
}

}  // namespace dev::files
