// PDF pages rendered as PNG images with poppler's pdftoppm.
#pragma once

#include <expected>
#include <filesystem>
#include <string_view>

#include <nlohmann/json.hpp>

#include "api/result.h"

namespace dev::content {

struct PageRange {
  int first = 0;
  int last = 0;
};

// Reads "3" or "2-5" (1-based, first ≤ last). Fails with INVALID_ARGUMENT otherwise.
std::expected<PageRange, api::ToolError> parsePageRange(std::string_view text);

// Renders the pages `range` of the PDF at `file` and answers the array of
// {page, media_type, data (base64 PNG)}. Fails with UNSUPPORTED when pdftoppm is not
// installed and INVALID_ARGUMENT when poppler refuses the range or the file.
std::expected<nlohmann::json, api::ToolError> renderPages(const std::filesystem::path& file, PageRange range);

}  // namespace dev::content
