// Terminal rendering of tool results: error block, hints, warnings, lint, truncation notes and
// the image, PDF, PDF-pages and notebook content kinds.
#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

#include "base/writer.h"

namespace vx::render {

using ToolResult = nlohmann::json;

// The error block of a failed result.
void Error(Writer& w, const ToolResult& result);
// "warning: %s" when `warning` is a non-empty text.
void Warning(Writer& w, const ToolResult& result);
// Hint, similar files and the unchanged note of a successful result.
void Hints(Writer& w, const ToolResult& result);
// "lint: error — %s" when the lint status is "error".
void Lint(Writer& w, const ToolResult& result);
// Truncation note and paging hint when `truncated` is true; `offset` and `limit` as sent.
void Truncated(Writer& w, const ToolResult& result, int64_t offset, int64_t limit);

void Image(Writer& out, Writer& errw, const ToolResult& result);
void PDF(Writer& out, Writer& errw, const ToolResult& result);
void PDFPages(Writer& out, Writer& errw, const ToolResult& result);
void Notebook(Writer& out, Writer& errw, const ToolResult& result);

}  // namespace vx::render
