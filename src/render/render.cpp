// Terminal rendering of tool results: error block, hints, warnings, lint, truncation notes and
// the non-text content kinds of `read file`.
#include "render/render.h"

#include <string>

#include <fmt/format.h>

#include "result/fields.h"
#include "text/format.h"
#include "text/strings.h"

namespace vx::render {

namespace {

using result::array;
using result::asObject;
using result::asText;
using result::has;
using result::is;
using result::isTrue;
using result::Kind;
using result::number;
using result::object;
using result::text;
using result::truncToInt64;
using text::formatFixed;

// A similar-files entry is a path text; anything else is shown as formatValue prints it, not dropped.
std::string entryText(const nlohmann::json& v) {
  return is(v, Kind::Text) ? std::string(asText(v)) : text::formatValue(v);
}

// Paging values come from the command line and may be anything an int64 holds; the arithmetic
// wraps like two's complement instead of overflowing.
int64_t wrapAdd(int64_t a, int64_t b) {
  // Unsigned sums wrap modulo 2^64, where signed overflow would be undefined: the largest int64
  // plus 1 gives the smallest.
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
int64_t wrapSub(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

void upgradeRequiredHint(Writer& w) {
  w.write("  hint: vx CLI is upgrading automatically in the background; retry in a few minutes.\n");
}

}  // namespace

// Writes code, message, hints, then the two numbered lists. Empty parts are left out, except that
// the first line is written even when the code is empty.
void Error(Writer& w, const result::Json& result) {
  const nlohmann::json& errObj = object(result, "error");
  const std::string code = text(errObj, "code");
  const std::string msg = text(errObj, "message");

  w.write(fmt::format("error: {}\n", code));
  if (!msg.empty()) w.write(fmt::format("  {}\n", msg));
  // This hint does not replace the result's own, so both lines appear when the result carries one
  // too.
  if (code == "CLI_UPGRADE_REQUIRED") upgradeRequiredHint(w);
  const std::string hint = text(result, "hint");
  if (!hint.empty()) w.write(fmt::format("  hint: {}\n", hint));

  const nlohmann::json& similar = array(result, "similar_files");
  if (!similar.empty()) {
    w.write("  similar:\n");
    for (size_t i = 0; i < similar.size(); ++i) {
      w.write(fmt::format("    {}. {}\n", i + 1, entryText(similar[i])));
    }
  }

  const nlohmann::json& dym = array(result, "did_you_mean");
  if (!dym.empty()) {
    w.write("  did_you_mean:\n");
    for (size_t i = 0; i < dym.size(); ++i) {
      const nlohmann::json& m = asObject(dym[i]);
      const int64_t line = truncToInt64(number(m, "line"));
      // lines[0] is read unchecked below, so the split must give at least one piece, even for an
      // empty snippet.
      const std::vector<std::string> lines = text::split(text(m, "snippet"), '\n');
      w.write(fmt::format("    {}. line {}: {}\n", i + 1, line, lines[0]));
      // Seven spaces match the width of the indent, number, dot and space above, so further
      // snippet lines start under the word "line" for entries 1 to 9.
      for (size_t k = 1; k < lines.size(); ++k) w.write(fmt::format("       {}\n", lines[k]));
    }
  }
}

void Warning(Writer& w, const result::Json& result) {
  const std::string warning = text(result, "warning");
  if (!warning.empty()) w.write(fmt::format("warning: {}\n", warning));
}

// Reads the same hint and similar_files fields as Error, but indents them by two spaces less.
void Hints(Writer& w, const result::Json& result) {
  const std::string hint = text(result, "hint");
  if (!hint.empty()) w.write(fmt::format("hint: {}\n", hint));
  const nlohmann::json& similar = array(result, "similar_files");
  if (!similar.empty()) {
    w.write("similar:\n");
    for (size_t i = 0; i < similar.size(); ++i) {
      w.write(fmt::format("  {}. {}\n", i + 1, entryText(similar[i])));
    }
  }
  if (isTrue(result, "unchanged")) w.write("note: file unchanged since cached mtime\n");
}

// Reports a lint result only when its status is exactly "error"; any other status writes nothing.
void Lint(Writer& w, const result::Json& result) {
  const nlohmann::json& lint = object(result, "lint");
  if (text(lint, "status") != "error") return;
  std::string output = text(lint, "output");
  // The message stands in for an empty output; with both empty the bare line below still tells of
  // the error.
  if (output.empty()) output = text(lint, "message");
  if (!output.empty()) {
    w.write(fmt::format("lint: error \u2014 {}\n", output));
  } else {
    w.write("lint: error\n");
  }
}

// Offset and limit are the caller's paging values, not read from the result; the note appears only
// for a result marked truncated.
void Truncated(Writer& w, const result::Json& result, int64_t offset, int64_t limit) {
  if (!isTrue(result, "truncated")) return;
  // A numeric total wins even when it is 0; total_lines is consulted only without one.
  const int64_t total = truncToInt64(has(result, "total", Kind::Number) ? number(result, "total")
                                                                        : number(result, "total_lines"));
  const int64_t end = wrapAdd(offset, limit);
  // With offset 200, limit 100 and total 250, end is 300, so 50 are shown; at offset 0 the page is
  // full and shows 100. A total of 0 or less counts as unknown and shows the limit.
  const int64_t showing = total > 0 && total < end ? wrapSub(total, offset) : limit;
  w.write(fmt::format("truncated: showing {} of {}\n", showing, total));
  w.write(fmt::format("hint: pass --offset {} to read the next page\n", end));
}

// The description goes to out and the pointer to --json to errw, keeping the two apart.
void Image(Writer& out, Writer& errw, const result::Json& result) {
  const std::string mediaType = text(result, "media_type");
  const double origSize = number(result, "original_size");
  const double w = number(result, "width"), h = number(result, "height");
  const double origW = number(result, "original_width"), origH = number(result, "original_height");
  std::string dims = fmt::format("{}x{}", truncToInt64(w), truncToInt64(h));
  // The sizes are compared as doubles before truncation, and one differing side is enough to add
  // the original size.
  if (w != origW || h != origH) {
    dims = fmt::format("{}x{} (original {}x{})", truncToInt64(w), truncToInt64(h), truncToInt64(origW),
                       truncToInt64(origH));
  }
  out.write(fmt::format("[image: {}, {}, {} bytes]\n", dims, mediaType, formatFixed(origSize, 0)));
  errw.write("base64 data available in --json mode\n");
}

void PDF(Writer& out, Writer& errw, const result::Json& result) {
  out.write(fmt::format("[pdf: {} bytes]\n", formatFixed(number(result, "original_size"), 0)));
  errw.write("base64 data available in --json mode\n");
}

void PDFPages(Writer& out, Writer& errw, const result::Json& result) {
  const size_t pages = array(result, "pages").size();
  out.write(fmt::format("[pdf_pages: {} pages extracted, {} bytes total]\n", pages,
                        formatFixed(number(result, "original_size"), 0)));
  errw.write("base64 page data available in --json mode\n");
}

// Splits a notebook over two writers: cell headings, sources and output text go to out, while the
// summary, error or truncation notes and image notices go to errw.
void Notebook(Writer& out, Writer& errw, const result::Json& result) {
  const std::string language = text(result, "language");
  const int64_t totalCells = truncToInt64(number(result, "total_cells"));
  errw.write(fmt::format("[notebook: {} cells, language={}]\n", totalCells, language));

  for (const nlohmann::json& c : array(result, "cells")) {
    if (!is(c, Kind::Object)) continue;
    // The heading uses the cell's own index, so skipping a non-object entry does not renumber the
    // cells after it.
    const int64_t idx = truncToInt64(number(c, "index"));
    out.write(fmt::format("--- cell {} [{}] ---\n", idx, text(c, "cell_type")));
    const std::string source = text(c, "source");
    if (!source.empty()) out.write(source + "\n");

    for (const nlohmann::json& o : array(c, "outputs")) {
      if (!is(o, Kind::Object)) continue;
      const std::string outType = text(o, "type");
      const std::string outText = text(o, "text");
      if (outType == "error" || outType == "truncated") {
        errw.write(outText + "\n");
      } else if (outType == "stream" || outType == "display_data" || outType == "execute_result") {
        if (!outText.empty()) {
          // Trailing newlines collapse to one: "a" with two newlines keeps 1 character and gets
          // one newline back. Text made of newlines alone gives npos and prints a single newline.
          const size_t keep = outText.find_last_not_of('\n');
          out.write((keep == std::string::npos ? std::string() : outText.substr(0, keep + 1)) + "\n");
        }
        // The image itself is never printed, so any value, null included, announces one.
        if (has(o, "image_base64", Kind::Any)) {
          errw.write(fmt::format("  [output image: {} \u2014 base64 available in --json mode]\n",
                                 text(o, "image_media_type")));
        }
      }
    }
  }
}

}  // namespace vx::render
