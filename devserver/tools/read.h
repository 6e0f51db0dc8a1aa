// The read endpoints: tools/read/file (paged text and content kinds) and tools/read/file/raw.
#pragma once

#include <nlohmann/json.hpp>

#include "spaces/registry.h"

namespace dev::tools {

// tools/read/file. Payload: `filepath`, `offset` (1-based, default 1), `limit` (default
// 500), `cached_mtime`, `pages` (PDF). Text answers `content`, `total_lines`,
// `truncated`; images, PDFs, PDF pages and notebooks answer their content kind.
// Every answer carries `mtime`; a `cached_mtime` equal to it answers `unchanged` only.
nlohmann::json readFile(const spaces::Space& space, const nlohmann::json& body);

// tools/read/file/raw. Payload: `filepath`, `cached_mtime`. Answers the whole file as `content`.
nlohmann::json readRaw(const spaces::Space& space, const nlohmann::json& body);

}  // namespace dev::tools
