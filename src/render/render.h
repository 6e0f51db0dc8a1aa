// Terminal rendering of tool results: error block, hints, warnings, lint, truncation notes and
// the image, PDF, PDF-pages and notebook content kinds.
#pragma once

#include <cstdint>

#include "base/writer.h"
#include "result/fields.h"

namespace vx::render {

// The error block of a failed result: "error: <code>", the message, the upgrade hint, the
// service's hint, similar files and did-you-mean suggestions.
void Error(Writer& w, const result::Json& result);
// "warning: <text>" when `warning` is a non-empty text.
void Warning(Writer& w, const result::Json& result);
// Hint, similar files and the unchanged note of a successful result.
void Hints(Writer& w, const result::Json& result);
// "lint: error — <output>" when the lint status is "error".
void Lint(Writer& w, const result::Json& result);
// Truncation note and paging hint when `truncated` is true; `offset` and `limit` as sent.
void Truncated(Writer& w, const result::Json& result, int64_t offset, int64_t limit);

// The content kinds of `read file`; their data is never printed, `errw` points to --json for it.
// "[image: <size>, <media type>, <bytes> bytes]" on `out`, the original size too when it differs.
void Image(Writer& out, Writer& errw, const result::Json& result);
// "[pdf: <bytes> bytes]" on `out`.
void PDF(Writer& out, Writer& errw, const result::Json& result);
// "[pdf_pages: <n> pages extracted, <bytes> bytes total]" on `out`.
void PDFPages(Writer& out, Writer& errw, const result::Json& result);
// The cell count and language on `errw`, then each cell with its source and shown outputs on
// `out`; error outputs and notes of output images go to `errw`.
void Notebook(Writer& out, Writer& errw, const result::Json& result);

}  // namespace vx::render
