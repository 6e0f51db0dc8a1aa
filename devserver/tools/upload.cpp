// Storing uploaded files in a space.
#include "tools/upload.h"

#include <fmt/format.h>

#include "files/file_io.h"
#include "files/paths.h"

namespace dev::tools {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Stores the file parts of a multipart form in a space and reports on each one. relativePaths
// parses the list of destinations and insists on one per file part, because the two lists are
// paired by index alone. uploadBatch then passes each pair to storeOne, which writes the file or
// returns a refusal with an HTTP-like status. One refused file does not stop the others, and files
// already stored stay stored.
std::expected<std::vector<std::string>, api::ToolError> relativePaths(const Form& form) {
  auto it = form.fields.find("relative_paths");
  if (it == form.fields.end())
    return std::unexpected(api::ToolError{api::kInvalidArgument, "relative_paths is required"});
  // With exceptions turned off, malformed JSON gives a discarded value that is not an array, so it
  // fails the check below.
  json paths = json::parse(it->second, nullptr, false);
  std::vector<std::string> out;
  if (paths.is_array()) {
    for (const json& p : paths) {
      if (p.is_string()) out.push_back(p.get<std::string>());
    }
  }
  // Entries that are not strings were left out of `out`, so ["a", 3] gives sizes 1 and 2 and is
  // refused.
  if (!paths.is_array() || out.size() != paths.size()) {
    return std::unexpected(
        api::ToolError{api::kInvalidArgument, "relative_paths must be a JSON array of strings"});
  }
  if (out.size() != form.files.size()) {
    return std::unexpected(api::ToolError{
        api::kInvalidArgument, fmt::format("relative_paths names {} files but {} file parts were sent",
                                           out.size(), form.files.size())});
  }
  return out;
}

json refused(const std::string& rel, int status, const std::string& error) {
  return {{"success", false},
          {"overwritten", false},
          {"status_code", status},
          {"relative_path", rel},
          {"error", error}};
}

json storeOne(const spaces::Space& space, const std::string& rel, const FilePart& part, bool overwrite) {
  auto target = files::resolveInside(space.root, rel);
  if (!target) return refused(rel, 400, target.error().message);
  std::error_code ec;
  if (fs::is_directory(*target, ec)) return refused(rel, 409, "a folder exists at this path");
  // Must be asked before the write, after which the file exists in any case; it decides between
  // 200 and 201. A path listed twice finds its own first copy here, so the second is a conflict
  // unless overwrite is set.
  const bool existed = fs::exists(*target, ec);
  if (existed && !overwrite) return refused(rel, 409, "the file exists; upload with overwrite to replace it");
  if (auto ok = files::writeWhole(*target, part.content); !ok) return refused(rel, 500, ok.error());
  return {{"success", true},
          {"overwritten", existed},
          {"status_code", existed ? 200 : 201},
          {"relative_path", rel},
          {"file",
           {{"file_size", part.content.size()},
            {"path", files::relativeSlash(space.root, *target)},
            {"mtime", files::mtimeOf(*target)}}}};
}

}  // namespace

json uploadBatch(const spaces::Space& space, const Form& form) {
  auto rels = relativePaths(form);
  if (!rels) return api::failureResult(rels.error());
  auto flag = form.fields.find("overwrite");
  // Only the exact text "true" turns overwriting on; "1" or "True" leave it off.
  const bool overwrite = flag != form.fields.end() && flag->second == "true";

  json results = json::array();
  int64_t uploaded = 0, overwritten = 0, conflicts = 0, failed = 0;
  for (size_t i = 0; i < rels->size(); ++i) {
    json entry = storeOne(space, (*rels)[i], form.files[i], overwrite);
    if (entry["success"] == true) {
      // Each entry raises exactly one of the four counters, so together they add up to total.
      // Status 409 counts as a conflict and other refusals as failed.
      ++(entry["overwritten"] == true ? overwritten : uploaded);
    } else {
      ++(entry["status_code"] == 409 ? conflicts : failed);
    }
    results.push_back(std::move(entry));
  }
  json r = api::successResult();
  // Replaces the value set by successResult: a single refusal makes the batch false, while the
  // full per-file results are still sent.
  r["success"] = conflicts == 0 && failed == 0;
  r["total"] = rels->size();
  r["uploaded"] = uploaded;
  r["overwritten"] = overwritten;
  r["conflicts"] = conflicts;
  r["failed"] = failed;
  r["results"] = results;
  return r;
}

}  // namespace dev::tools
