// Editing files of a space by replacement or by patch.
#include "tools/patch.h"

#include <fmt/format.h>

#include "api/fields.h"
#include "content/lint.h"
#include "files/file_io.h"
#include "files/mtime_check.h"
#include "files/paths.h"
#include "files/similar_files.h"
#include "patch/replace.h"
#include "patch/v4a.h"

namespace dev::tools {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Edits files of a space, either by swapping one string in one file or by applying a patch that
// may touch several. patchFile reads the fields common to both modes and passes the same Fields
// object on, so each mode adds its own fields and checks before testing f.error() again. Both
// modes compare the expected mtime before they write, so a stale caller is turned away with the
// file untouched. Linting comes after the write and only adds a verdict to the answer; it does not
// undo an edit.
json replaceMode(const spaces::Space& space, const std::string& filepath, api::Fields& f,
                 std::optional<double> expectedMtime) {
  const std::string oldText = f.text("old_string");
  const std::string newText = f.text("new_string");
  const bool all = f.flag("replace_all");
  if (filepath.empty()) f.fail("filepath is required");
  if (f.error()) return api::failureResult(*f.error());

  auto target = files::resolveInside(space.root, filepath);
  if (!target) return api::failureResult(target.error());
  std::error_code ec;
  // Three cases are told apart: a regular file goes on, something else at that path is an invalid
  // argument, and nothing there gets the not-found error built from the space root and the path.
  if (!fs::is_regular_file(*target, ec)) {
    if (fs::exists(*target, ec))
      return api::failureResult({api::kInvalidArgument, fmt::format("{} is not a file", filepath)});
    return api::failureResult(files::fileNotFound(space.root, filepath));
  }
  if (auto conflict = files::checkExpectedMtime(*target, filepath, expectedMtime))
    return api::failureResult(*conflict);
  auto original = files::readWhole(*target);
  if (!original) return api::failureResult({api::kInternal, original.error()});

  auto replaced = patch::replaceText(*original, oldText, newText, all);
  if (!replaced) {
    // replaceText is given only the text and not the path, so its not-found message is rewritten
    // here to name the file; other errors pass through unchanged.
    api::ToolError error = replaced.error();
    if (error.code == api::kNotFound) error.message = fmt::format("old_string was not found in {}", filepath);
    return api::failureResult(error);
  }
  if (auto ok = files::writeWhole(*target, replaced->content); !ok)
    return api::failureResult({api::kInternal, ok.error()});

  json r = api::successResult();
  r["filepath"] = filepath;
  r["replacements"] = replaced->replacements;
  r["mtime"] = files::mtimeOf(*target);
  // With three occurrences and replace_all off, one replacement is made and 3 > 1 adds the
  // warning, so the caller learns that the match was not unique.
  if (replaced->occurrences > replaced->replacements) {
    r["warning"] =
        fmt::format("{} occurrences found; only the first was replaced (set replace_all to replace all)",
                    replaced->occurrences);
  }
  if (auto lint = content::lint(*target, replaced->content)) r["lint"] = *lint;
  return r;
}

// The lint of the changed JSON files: the first error, else "ok"; nullopt when none was checked.
std::optional<json> lintChanged(const spaces::Space& space, const patch::Outcome& outcome) {
  // Holds the latest verdict that was not an error. The first error returns at once, so later
  // files are then not linted.
  std::optional<json> verdict;
  for (const patch::AppliedFile& file : outcome.files) {
    if (file.action == "delete") continue;
    // A moved file now lives at its new path, so that is the one to read; deleted files were
    // skipped above because nothing is left to lint.
    const std::string& rel = file.movedTo.empty() ? file.path : file.movedTo;
    auto path = files::resolveInside(space.root, rel);
    // Files that cannot be resolved, read or linted are passed over without failing the request,
    // since the patch is already applied.
    if (!path) continue;
    auto bytes = files::readWhole(*path);
    if (!bytes) continue;
    auto lint = content::lint(*path, *bytes);
    if (!lint) continue;
    if ((*lint)["status"] == "error") {
      (*lint)["output"] = rel + ": " + (*lint)["output"].get<std::string>();
      return lint;
    }
    verdict = lint;
  }
  return verdict;
}

// `filepath` is optional here: it only picks the file for the mtime check and for the reported
// mtime, while the patch text itself is applied against the space root.
json patchMode(const spaces::Space& space, const std::string& filepath, api::Fields& f,
               std::optional<double> expectedMtime) {
  const std::string patchText = f.text("patch");
  if (patchText.empty()) f.fail("patch is required in patch mode");
  if (f.error()) return api::failureResult(*f.error());

  std::optional<fs::path> anchor;
  if (!filepath.empty()) {
    auto target = files::resolveInside(space.root, filepath);
    if (!target) return api::failureResult(target.error());
    anchor = *target;
    if (auto conflict = files::checkExpectedMtime(*target, filepath, expectedMtime))
      return api::failureResult(*conflict);
  }
  auto outcome = patch::applyPatch(space.root, patchText);
  if (!outcome) return api::failureResult(outcome.error());

  json r = api::successResult();
  r["filepath"] = filepath;
  r["replacements"] = outcome->changes;
  json changed = json::array();
  for (const patch::AppliedFile& file : outcome->files) {
    json entry = {{"action", file.action}, {"path", file.path}};
    if (!file.movedTo.empty()) entry["moved_to"] = file.movedTo;
    changed.push_back(entry);
  }
  r["files"] = changed;
  std::error_code ec;
  // The patch may have deleted or moved the anchor file, so mtime is reported only while it still
  // exists.
  if (anchor && fs::exists(*anchor, ec)) r["mtime"] = files::mtimeOf(*anchor);
  if (auto lint = lintChanged(space, *outcome)) r["lint"] = *lint;
  return r;
}

}  // namespace

json patchFile(const spaces::Space& space, const json& body) {
  api::Fields f(body);
  const std::string filepath = f.text("filepath");
  const std::optional<double> expectedMtime = f.number("expected_mtime");
  // Without an explicit mode, the mere presence of a `patch` field selects patch mode, and a body
  // without one is treated as a replacement.
  const std::string mode = f.text("mode", f.has("patch") ? "patch" : "replace");
  if (f.error()) return api::failureResult(*f.error());
  if (mode == "replace") return replaceMode(space, filepath, f, expectedMtime);
  if (mode == "patch") return patchMode(space, filepath, f, expectedMtime);
  return api::failureResult(
      {api::kInvalidArgument, fmt::format("mode must be \"replace\" or \"patch\", not \"{}\"", mode)});
}

}  // namespace dev::tools
