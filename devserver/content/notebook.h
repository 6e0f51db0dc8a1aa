// Jupyter notebooks turned into the cell list that the client's notebook renderer prints.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace dev::content {

// Reads an .ipynb document and answers {language, total_cells, cells}, where each cell
// is {index, cell_type, source, outputs} and each output {type, text} with, for images,
// `image_base64` and `image_media_type`. Fails with the reason when `text` is not a notebook.
std::expected<nlohmann::json, std::string> renderNotebook(std::string_view text);

}  // namespace dev::content
