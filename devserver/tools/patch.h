// The patch endpoint, tools/write/patch: replace mode and multi-file V4A patches.
#pragma once

#include <nlohmann/json.hpp>

#include "spaces/registry.h"

namespace dev::tools {

// tools/write/patch. Payload: `filepath`, `mode` ("replace" or "patch"),
// `old_string`, `new_string`, `replace_all` (replace mode), `patch` (patch mode),
// `expected_mtime` (checked against `filepath`). Answers `replacements` (occurrences
// replaced, or in patch mode the hunks applied plus files added or deleted), `mtime`
// of `filepath`, and `lint` when a JSON file was changed. Patch mode also answers
// `files` [{action, path, moved_to}]. A patch that fails changes nothing.
nlohmann::json patchFile(const spaces::Space& space, const nlohmann::json& body);

}  // namespace dev::tools
