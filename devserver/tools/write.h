// The write endpoint, tools/write/file: create, overwrite or append one file.
#pragma once

#include <nlohmann/json.hpp>

#include "spaces/registry.h"

namespace dev::tools {

// The scratch path of a temporary write: `logical` (a path inside the space) below
// ".vx_tmp/<taskId>/", unless it already lies there. Fails with INVALID_ARGUMENT for
// a task id that is not one plain folder name and INVALID_PATH for a path that leaves the space.
std::expected<std::string, api::ToolError> scratchPath(const std::string& taskId, const std::string& logical);

// tools/write/file. Payload: `filepath`, `content`, `append`, `temporary`, `task_id`,
// `expected_mtime`. Answers `filepath` (the real path), `bytes_written`, `mtime`,
// `created`, for temporary writes `temporary` and `logical_path`, and `lint` for JSON files.
// A stale `expected_mtime` (or a file gone since) fails with CONFLICT.
nlohmann::json writeFile(const spaces::Space& space, const nlohmann::json& body);

}  // namespace dev::tools
