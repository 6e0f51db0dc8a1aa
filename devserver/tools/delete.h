// The batch delete endpoint, tools/delete/batch: working out what a list of paths removes, and removing it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "spaces/registry.h"

namespace dev::tools {

// One requested path. `status` is "would_delete" (planned), "deleted" (done),
// "included_in_parent" (another path of the batch removes it) or "error".
// `deletedCount` counts what the path removes: 1 for a file or link, and for a folder
// itself plus everything below it (a folder with three files counts 4).
struct DeleteEntry {
  std::string path;
  std::string status;
  int64_t deletedCount = 0;
  bool success = false;
  std::string error;
  std::string errorCode;
  std::filesystem::path target;  // resolved path; empty unless the entry will be removed
};

// What deleting `paths` from the space at `root` (absolute, canonical) would remove.
// Changes nothing. A path outside the space, the space root itself or a missing path
// becomes an error entry; a path at or below another path of the batch is
// "included_in_parent" (the first of two equal paths does the work). Symbolic links
// are removed, never followed.
std::vector<DeleteEntry> planDelete(const std::filesystem::path& root, const std::vector<std::string>& paths);

// Removes the "would_delete" entries of `planned`; each becomes "deleted" or an error.
void applyDelete(std::vector<DeleteEntry>& planned);

// The batch answer: `success` (every entry succeeded), `dry_run`, `total`,
// `deleted_count` (sum over the entries) and `results`
// [{path, status, deleted_count, success, error, error_code}].
nlohmann::json deleteAnswer(const std::vector<DeleteEntry>& entries, bool dryRun);

// tools/delete/batch. Payload: `paths` (required), `dry_run`. Plans the batch and,
// unless it is a dry run, removes what it planned; answers as deleteAnswer.
nlohmann::json deleteBatch(const spaces::Space& space, const nlohmann::json& body);

}  // namespace dev::tools
