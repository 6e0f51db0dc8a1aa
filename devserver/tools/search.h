// The search endpoint, tools/search/files: file contents by regular expression, or file names.
#pragma once

#include <nlohmann/json.hpp>

#include "spaces/registry.h"

namespace dev::tools {

// tools/search/files. Payload: `query` (an RE2 regular expression), `root_dir`
// (default "."), `search_type` ("content" or "files"), `file_glob`, `context` (lines
// around a match), `output_mode` ("content", "files_only" or "count"), `offset`,
// `max_results` (default 50), `timeout` (seconds, default 30).
//
// Content search answers `matches` [{file, line, content}] (context lines carry
// `context` true and do not count as results); files_only answers `matches` as paths;
// count answers `counts` {path: matches}. File search matches the query against
// relative paths and answers `matches` as paths. Every answer carries `total`,
// `truncated`, `offset` and `files_searched`; when the time-out expires the results
// found so far come back with `timed_out` and a warning.
nlohmann::json searchFiles(const spaces::Space& space, const nlohmann::json& body);

}  // namespace dev::tools
