// Previews and summaries of the bulk upload and delete commands.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/writer.h"

namespace vx::render {

// One file of an upload plan as the preview shows it. A view: the plan it is taken from outlives
// the preview, and a plan of many files is not worth copying to print it.
struct PlannedFile {
  std::string_view relPath;  // its path in the space
  int64_t size;
};

// An entry that an upload plan leaves out for a reason of its own. A view, as PlannedFile is.
struct SkippedFile {
  std::string_view relPath;  // where it would have gone in the space
  std::string_view reason;
};

// The upload plan for `spaceID`/`destDir`: one padded line per file with its size, the total, and
// "Skipped: N items" when `skipped` is 1 or more, followed by a padded line with the reason for
// each of `explained` (counted in `skipped`).
void UploadPreview(Writer& w, const std::vector<PlannedFile>& files, const std::string& spaceID,
                   const std::string& destDir, int64_t skipped, const std::vector<SkippedFile>& explained);
// "warning: skipped <path>: <reason>" for each of `explained`, for an upload that sends without
// showing its preview.
void UploadSkipWarnings(Writer& w, const std::vector<SkippedFile>& explained);
// One line per entry of the result's `results` (uploaded, overwritten, conflict or failed), then the
// service's total and the counts of each outcome.
void UploadSummary(Writer& w, const nlohmann::json& result);
// Binary multiples with one decimal, ties to even: "1.2 KB", "1023 B".
std::string formatSize(int64_t size);

// What a delete of the result's `results` in `spaceRoot` would remove: one line per path (file,
// folder with its item count, or included in its parent), then the totals.
void DeletePreview(Writer& w, const nlohmann::json& result, const std::string& spaceRoot);
// One line per deleted, included or failed path, then the counts of each and the items removed.
void DeleteSummary(Writer& w, const nlohmann::json& result);

}  // namespace vx::render
