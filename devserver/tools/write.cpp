// Writing files of a space.
#include "tools/write.h"

#include <fmt/format.h>

#include "api/fields.h"
#include "content/lint.h"
#include "files/file_io.h"
#include "files/mtime_check.h"
#include "files/paths.h"

namespace dev::tools {

namespace fs = std::filesystem;
using nlohmann::json;

// Serves a write request by building the file's whole text in memory and handing it to a single
// write call. The payload is checked first, a temporary write has its path moved below the task's
// scratch folder, and the path is then resolved against the space's root. The folder and mtime
// checks come before the old text is read, so a refused request leaves the file as it was.
std::expected<std::string, api::ToolError> scratchPath(const std::string& taskId,
                                                       const std::string& logical) {
  if (taskId.empty() || taskId == "." || taskId == ".." || taskId.find_first_of("/\\") != std::string::npos ||
      taskId.find('\0') != std::string::npos) {
    return std::unexpected(
        api::ToolError{api::kInvalidArgument, "a temporary write needs a task_id that is one plain name"});
  }
  const std::string cleaned = files::cleanSlashPath(logical);
  if (cleaned.starts_with("/") || cleaned == ".." || cleaned.starts_with("../") || cleaned == ".") {
    return std::unexpected(
        api::ToolError{api::kInvalidPath, fmt::format("{} is not a file path inside the space", logical)});
  }
  const std::string scratch = ".vx_tmp/" + taskId + "/";
  // For task "t1", "a/b.txt" becomes ".vx_tmp/t1/a/b.txt"; giving that result back in returns it
  // unchanged, so the prefix is not doubled.
  return cleaned.starts_with(scratch) ? cleaned : scratch + cleaned;
}

json writeFile(const spaces::Space& space, const json& body) {
  api::Fields f(body);
  const std::string filepath = f.text("filepath");
  const std::string given = f.text("content");
  const bool append = f.flag("append");
  const bool temporary = f.flag("temporary");
  const std::string taskId = f.text("task_id");
  const std::optional<double> expectedMtime = f.number("expected_mtime");
  if (filepath.empty()) f.fail("filepath is required");
  // Tests presence, not emptiness: empty content is a valid request that creates an empty file.
  if (!f.has("content")) f.fail("content is required");
  if (f.error()) return api::failureResult(*f.error());

  std::string realPath = filepath;
  if (temporary) {
    auto scratch = scratchPath(taskId, filepath);
    if (!scratch) return api::failureResult(scratch.error());
    realPath = *scratch;
  }
  auto target = files::resolveInside(space.root, realPath);
  if (!target) return api::failureResult(target.error());
  std::error_code ec;
  if (fs::is_directory(*target, ec)) {
    return api::failureResult({api::kInvalidArgument, fmt::format("{} is a folder, not a file", filepath)});
  }
  // Must be read before the write, after which the file exists either way; append and `created`
  // both depend on it.
  const bool existed = fs::exists(*target, ec);
  if (auto conflict = files::checkExpectedMtime(*target, filepath, expectedMtime))
    return api::failureResult(*conflict);

  std::string whole = given;
  if (append && existed) {
    auto old = files::readWhole(*target);
    if (!old) return api::failureResult({api::kInternal, old.error()});
    whole = *old + given;
  }
  if (auto ok = files::writeWhole(*target, whole); !ok)
    return api::failureResult({api::kInternal, ok.error()});

  json r = api::successResult();
  r["filepath"] = realPath;
  // Counts only the given text: appending 3 bytes to a 10-byte file reports 3, although 13 are
  // written.
  r["bytes_written"] = given.size();
  r["mtime"] = files::mtimeOf(*target);
  r["created"] = !existed;
  r["append"] = append;
  if (temporary) {
    r["temporary"] = true;
    r["logical_path"] = filepath;
  }
  // Lint gets the complete text, since an appended piece alone need not be well formed. The file
  // is already written by now, so a finding is only reported.
  if (auto lint = content::lint(*target, whole)) r["lint"] = *lint;
  return r;
}

}  // namespace dev::tools
