// Writing files of a space.
#include "write_tool.h"

#include <fmt/format.h>

#include "fields.h"
#include "files.h"
#include "lint.h"
#include "mtime_check.h"
#include "paths.h"

namespace dev::write {

namespace fs = std::filesystem;
using nlohmann::json;

// Handles a request to create, overwrite or append to a file and answers with a JSON result.
// writeFile validates the fields, maps a temporary write to its task's folder through scratchPath,
// and resolves the path against the space's root. It then rules out folders and stale mtimes
// before composing the full text and writing it in one call. The answer is built only after that
// call succeeds.
std::expected<std::string, ToolError> scratchPath(const std::string& taskId, const std::string& logical) {
  // The task id becomes a single folder name in the scratch path, so separators and dot names,
  // which would point to another folder, are refused.
  if (taskId.empty() || taskId == "." || taskId == ".." || taskId.find_first_of("/\\") != std::string::npos ||
      taskId.find('\0') != std::string::npos) {
    return std::unexpected(
        ToolError{kInvalidArgument, "a temporary write needs a task_id that is one plain name"});
  }
  const std::string cleaned = paths::cleanSlashPath(logical);
  if (cleaned.starts_with("/") || cleaned == ".." || cleaned.starts_with("../") || cleaned == ".") {
    return std::unexpected(
        ToolError{kInvalidPath, fmt::format("{} is not a file path inside the space", logical)});
  }
  const std::string scratch = ".vx_tmp/" + taskId + "/";
  // A caller may pass back the path it got from an earlier temporary write: ".vx_tmp/t1/a.txt" for
  // task "t1" is kept, while "a.txt" gets the prefix.
  return cleaned.starts_with(scratch) ? cleaned : scratch + cleaned;
}

json writeFile(const spaces::Space& space, const json& body) {
  Fields f(body);
  const std::string filepath = f.text("filepath");
  const std::string content = f.text("content");
  const bool append = f.flag("append");
  const bool temporary = f.flag("temporary");
  const std::string taskId = f.text("task_id");
  const std::optional<double> expectedMtime = f.number("expected_mtime");
  if (filepath.empty()) f.fail("filepath is required");
  if (!f.has("content")) f.fail("content is required");
  // Checked once after all fields are read, and before any path is resolved.
  if (f.error()) return failureResult(*f.error());

  std::string realPath = filepath;
  if (temporary) {
    auto scratch = scratchPath(taskId, filepath);
    if (!scratch) return failureResult(scratch.error());
    realPath = *scratch;
  }
  auto target = paths::resolveInside(space.root, realPath);
  if (!target) return failureResult(target.error());
  // Passing an error code selects the overloads that do not throw; a failed lookup then counts as
  // false.
  std::error_code ec;
  if (fs::is_directory(*target, ec)) {
    return failureResult({kInvalidArgument, fmt::format("{} is a folder, not a file", filepath)});
  }
  const bool existed = fs::exists(*target, ec);
  if (auto conflict = mtime::checkExpected(*target, filepath, expectedMtime)) return failureResult(*conflict);

  std::string whole = content;
  // Appending to a missing file is no error: it skips the read and creates the file from the given
  // content.
  if (append && existed) {
    auto old = files::readWhole(*target);
    if (!old) return failureResult({kInternal, old.error()});
    whole = *old + content;
  }
  if (auto ok = files::writeWhole(*target, whole); !ok) return failureResult({kInternal, ok.error()});

  json r = successResult();
  r["filepath"] = realPath;
  r["bytes_written"] = content.size();
  // Read after the write, so the caller can send it as `expected_mtime` next time.
  r["mtime"] = files::mtimeOf(*target);
  r["created"] = !existed;
  r["append"] = append;
  if (temporary) {
    r["temporary"] = true;
    r["logical_path"] = filepath;
  }
  // Checks the combined text, old part included, and adds `lint` only when there is something to
  // report.
  if (auto lint = lint::check(*target, whole)) r["lint"] = *lint;
  return r;
}

}  // namespace dev::write
