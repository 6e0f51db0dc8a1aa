// Editing files of a space by replacement or by patch.
#include "patch_tool.h"

#include <fmt/format.h>

#include "fields.h"
#include "files.h"
#include "lint.h"
#include "mtime_check.h"
#include "paths.h"
#include "replace.h"
#include "similar_files.h"
#include "v4a.h"

namespace dev::patch {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Edits files of a space, either by swapping a string in one file or by applying a patch that can
// touch several. patchFile reads the fields both modes share and picks the mode; replaceMode or
// patchMode then reads its own from the same Fields object. Field errors are answered before any
// file is looked at, and the expected time is checked before anything is written. Lint runs last
// and is only reported: an edit that lints badly stays in place.
json replaceMode(const spaces::Space& space, const std::string& filepath, Fields& f,
                 std::optional<double> expectedMtime) {
  const std::string oldText = f.text("old_string");
  const std::string newText = f.text("new_string");
  const bool all = f.flag("replace_all");
  if (filepath.empty()) f.fail("filepath is required");
  if (f.error()) return failureResult(*f.error());

  auto target = paths::resolveInside(space.root, filepath);
  if (!target) return failureResult(target.error());
  std::error_code ec;
  // The overloads taking `ec` report failure through it instead of throwing. The second test tells
  // a directory from a missing path, for which similar files are looked up.
  if (!fs::is_regular_file(*target, ec)) {
    if (fs::exists(*target, ec))
      return failureResult({kInvalidArgument, fmt::format("{} is not a file", filepath)});
    return failureResult(similar::fileNotFound(space.root, filepath));
  }
  if (auto conflict = mtime::checkExpected(*target, filepath, expectedMtime)) return failureResult(*conflict);
  auto content = files::readWhole(*target);
  if (!content) return failureResult({kInternal, content.error()});

  // The replacement is made in memory, so a failure here leaves the file untouched.
  auto replaced = replace::replaceText(*content, oldText, newText, all);
  if (!replaced) {
    ToolError error = replaced.error();
    // replaceText is not given the path, so the file's name is added here.
    if (error.code == kNotFound) error.message = fmt::format("old_string was not found in {}", filepath);
    return failureResult(error);
  }
  if (auto ok = files::writeWhole(*target, replaced->content); !ok)
    return failureResult({kInternal, ok.error()});

  json r = successResult();
  r["filepath"] = filepath;
  r["replacements"] = replaced->replacements;
  // Read after the write, so it is the time of the new content.
  r["mtime"] = files::mtimeOf(*target);
  // With 3 occurrences and 1 replacement, the edit succeeds but the answer warns about the rest.
  if (replaced->occurrences > replaced->replacements) {
    r["warning"] =
        fmt::format("{} occurrences found; only the first was replaced (set replace_all to replace all)",
                    replaced->occurrences);
  }
  if (auto lint = lint::check(*target, replaced->content)) r["lint"] = *lint;
  return r;
}

// The lint of the changed JSON files: the first error, else "ok"; nullopt when none was checked.
std::optional<json> lintChanged(const spaces::Space& space, const v4a::Outcome& outcome) {
  std::optional<json> verdict;
  for (const v4a::AppliedFile& file : outcome.files) {
    if (file.action == "delete") continue;
    // A moved file now lies at its new path, so that is the one to read.
    const std::string& rel = file.movedTo.empty() ? file.path : file.movedTo;
    auto path = paths::resolveInside(space.root, rel);
    // The patch is already applied at this point, so a file that can't be resolved or read is
    // skipped rather than failing the request.
    if (!path) continue;
    auto content = files::readWhole(*path);
    if (!content) continue;
    auto lint = lint::check(*path, *content);
    if (!lint) continue;
    // The first error ends the search. Its output gets the path in front, as the caller could not
    // otherwise tell which file it concerns.
    if ((*lint)["status"] == "error") {
      (*lint)["output"] = rel + ": " + (*lint)["output"].get<std::string>();
      return lint;
    }
    verdict = lint;
  }
  return verdict;
}

json patchMode(const spaces::Space& space, const std::string& filepath, Fields& f,
               std::optional<double> expectedMtime) {
  const std::string patchText = f.text("patch");
  if (patchText.empty()) f.fail("patch is required in patch mode");
  if (f.error()) return failureResult(*f.error());

  // In this mode `filepath` is optional and serves only for the time check and the `mtime` in the
  // answer; the patch names the files it changes.
  std::optional<fs::path> anchor;
  if (!filepath.empty()) {
    auto target = paths::resolveInside(space.root, filepath);
    if (!target) return failureResult(target.error());
    anchor = *target;
    if (auto conflict = mtime::checkExpected(*target, filepath, expectedMtime))
      return failureResult(*conflict);
  }
  auto outcome = v4a::applyPatch(space.root, patchText);
  if (!outcome) return failureResult(outcome.error());

  json r = successResult();
  r["filepath"] = filepath;
  r["replacements"] = outcome->changes;
  json changed = json::array();
  for (const v4a::AppliedFile& file : outcome->files) {
    json entry = {{"action", file.action}, {"path", file.path}};
    if (!file.movedTo.empty()) entry["moved_to"] = file.movedTo;
    changed.push_back(entry);
  }
  r["files"] = changed;
  std::error_code ec;
  // The patch may have deleted or moved this file, in which case the answer has no `mtime`.
  if (anchor && fs::exists(*anchor, ec)) r["mtime"] = files::mtimeOf(*anchor);
  if (auto lint = lintChanged(space, *outcome)) r["lint"] = *lint;
  return r;
}

}  // namespace

json patchFile(const spaces::Space& space, const json& body) {
  Fields f(body);
  const std::string filepath = f.text("filepath");
  const std::optional<double> expectedMtime = f.number("expected_mtime");
  // A body without `mode` is taken as a patch when it has a `patch` key, else as a replacement.
  const std::string mode = f.text("mode", f.has("patch") ? "patch" : "replace");
  if (f.error()) return failureResult(*f.error());
  if (mode == "replace") return replaceMode(space, filepath, f, expectedMtime);
  if (mode == "patch") return patchMode(space, filepath, f, expectedMtime);
  return failureResult(
      {kInvalidArgument, fmt::format("mode must be \"replace\" or \"patch\", not \"{}\"", mode)});
}

}  // namespace dev::patch
