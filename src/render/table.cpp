// The spaces table, aligned by terminal display width.
#include "render/table.h"

#include <string>
#include <vector>

#include "result/fields.h"
#include "text/display_width.h"
#include "text/format.h"

namespace vx::render {

namespace {

// One table line: `cells` joined by two spaces, each padded to its column's width in `widths`.
// With `lastNopad` the last cell is not padded; cells beyond `widths` never are.
void printTableRow(Writer& out, const std::vector<std::string>& cells, const std::vector<int>& widths,
                   bool lastNopad) {
  std::string line;
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) line += "  ";
    line += cells[i];
    if (lastNopad && i + 1 == cells.size()) break;
    // A surplus cell beyond the columns has no width and is written unpadded.
    if (i < widths.size()) {
      const int pad = widths[i] - text::displayWidth(cells[i]);
      if (pad > 0) line.append(static_cast<size_t>(pad), ' ');
    }
  }
  line += '\n';
  out.write(line);
}

}  // namespace

void SpacesTable(Writer& out, const nlohmann::json& result) {
  std::vector<std::string> headers{"#"};
  for (const nlohmann::json& column : result::array(result, "columns"))
    headers.push_back(text::formatValue(column));

  std::vector<std::vector<std::string>> data;
  const nlohmann::json& rows = result::array(result, "rows");
  for (size_t k = 0; k < rows.size(); ++k) {
    // A row of another kind still takes its number, with no cells.
    std::vector<std::string> row{std::to_string(k + 1)};
    for (const nlohmann::json& cell : result::asArray(rows[k])) row.push_back(text::formatValue(cell));
    data.push_back(std::move(row));
  }

  std::vector<int> widths;
  for (const std::string& header : headers) widths.push_back(text::displayWidth(header));
  for (const auto& row : data) {
    // Cells beyond the last header have no column to widen.
    for (size_t i = 0; i < row.size() && i < widths.size(); ++i) {
      const int w = text::displayWidth(row[i]);
      if (w > widths[i]) widths[i] = w;
    }
  }

  printTableRow(out, headers, widths, false);
  std::vector<std::string> separator;
  for (int w : widths) separator.emplace_back(static_cast<size_t>(w), '-');
  printTableRow(out, separator, widths, false);
  for (const auto& row : data) printTableRow(out, row, widths, true);
}

}  // namespace vx::render
