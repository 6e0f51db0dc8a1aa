// The spaces table: aligned by terminal display width.
#pragma once

#include <nlohmann/json.hpp>

#include "base/writer.h"

namespace vx::render {

// The result's `columns` as headers after a "#" column, then one numbered line per entry of
// `rows`, every column padded to its widest cell.
void SpacesTable(Writer& out, const nlohmann::json& result);

}  // namespace vx::render
