// The spaces table: aligned by terminal display width.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/writer.h"

namespace vx::render {

void SpacesTable(Writer& out, const nlohmann::json& result);
void printTableRow(Writer& out, const std::vector<std::string>& cells, const std::vector<int>& widths,
                   bool lastNopad);

}  // namespace vx::render
