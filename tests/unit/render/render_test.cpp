// Tests of the tool result renderers.
#include "render/render.h"

#include <string>

#include <gtest/gtest.h>

#include "base/writer.h"

namespace vx::render {
namespace {

using nlohmann::json;

// Feeds literal JSON results to the renderers and compares the complete text they write, so a
// stray space, a missing line feed or a line on the wrong stream fails the test. Renderers with
// one writer run through expectBlocks and those with two through expectContent, with a lambda
// adapting the renderer to the call. The cases share nothing, since every one starts with new
// writers. Besides well-formed results, the tables hold absent keys and values of the wrong kind,
// for which a fallback text or silence is expected rather than an exception.
struct BlockCase {
  const char* name;
  const char* result;
  // An empty string here demands that nothing is written, not even a line feed.
  std::string want;
};

// Runs a one-stream renderer over every case and compares the whole text.
template <size_t N, typename Render>
void expectBlocks(const BlockCase (&cases)[N], Render render) {
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.name);
    // text() holds what was written since construction, so a writer shared between cases would
    // carry earlier output into the comparison.
    StringWriter w;
    // parse throws on malformed JSON, so a typo in a case ends the whole test instead of showing
    // up as a text mismatch.
    render(w, json::parse(c.result));
    EXPECT_EQ(w.text(), c.want);
  }
}

// The first line is expected even with no code to show. The code and message are read inside
// "error", whereas the hint and the suggestions are read beside it, which is why a hint placed
// inside "error" is ignored. For CLI_UPGRADE_REQUIRED a fixed hint comes before the result's own.
TEST(RenderError, PrintsTheErrorBlock) {
  const BlockCase cases[] = {
      {"NothingButAnEmptyCode", "{}", "error: \n"},
      {"ErrorNotAnObject", R"({"success": false, "error": "boom"})", "error: \n"},
      {"CodeMessageHintSimilar",
       R"({"error": {"code": "CONFLICT", "message": "file changed"}, "hint": "re-read it",
           "similar_files": ["a.md", "b/a.md"]})",
       "error: CONFLICT\n"
       "  file changed\n"
       "  hint: re-read it\n"
       "  similar:\n"
       "    1. a.md\n"
       "    2. b/a.md\n"},
      {"UpgradeRequired",
       R"({"error": {"code": "CLI_UPGRADE_REQUIRED", "message": "too old"}, "hint": "see notes"})",
       "error: CLI_UPGRADE_REQUIRED\n"
       "  too old\n"
       "  hint: vx CLI is upgrading automatically in the background; retry in a few minutes.\n"
       "  hint: see notes\n"},
      {"UpgradeCodeIsCaseSensitive", R"({"error": {"code": "cli_upgrade_required"}})",
       "error: cli_upgrade_required\n"},
      {"MultiLineMessageIndentsOnlyItsFirstLine", R"({"error": {"code": "X", "message": "first\nsecond"}})",
       "error: X\n  first\nsecond\n"},
      {"HintInsideErrorAndEmptySimilarIgnored",
       R"({"error": {"code": "X", "hint": "inner"}, "similar_files": [], "did_you_mean": "no"})",
       "error: X\n"},
      {"SimilarNotAnArray", R"({"error": {"code": "X"}, "similar_files": "a.md"})", "error: X\n"},
      {"DidYouMean",
       R"({"error": {"code": "NO_MATCH"},
           "did_you_mean": [{"line": 3, "snippet": "a\nb\n"}, "text", 7, {"line": 12.9, "snippet": ""},
                            {"line": -3.7, "snippet": "x"}]})",
       "error: NO_MATCH\n"
       "  did_you_mean:\n"
       "    1. line 3: a\n"
       "       b\n"
       "       \n"
       "    2. line 0: \n"
       "    3. line 0: \n"
       "    4. line 12: \n"
       "    5. line -3: x\n"},
  };
  expectBlocks(cases, [](Writer& w, const json& r) { Error(w, r); });
}

// The keys overlap with those of Error, but here the lines start at the left margin. Wrong kinds
// are passed over: the number 5 is no hint and the text "true" is not the boolean.
TEST(RenderHints, PrintsSuccessPathAdvice) {
  const BlockCase cases[] = {
      {"Nothing", "{}", ""},
      {"All", R"({"hint": "use --offset", "similar_files": ["a.md", "b.md"], "unchanged": true})",
       "hint: use --offset\n"
       "similar:\n"
       "  1. a.md\n"
       "  2. b.md\n"
       "note: file unchanged since cached mtime\n"},
      {"OnlyTheBooleanTrueCounts", R"({"unchanged": "true", "hint": 5, "similar_files": []})", ""},
      {"NonTextSimilarEntryInValueForm", R"({"similar_files": [5, null]})", "similar:\n  1. 5\n  2. <nil>\n"},
  };
  expectBlocks(cases, [](Writer& w, const json& r) { Hints(w, r); });
}

// An empty warning counts as no warning, so the label does not appear alone.
TEST(RenderWarning, PrintsANonEmptyText) {
  const BlockCase cases[] = {
      {"Text", R"({"warning": "disk almost full"})", "warning: disk almost full\n"},
      {"Empty", R"({"warning": ""})", ""},
      {"NotText", R"({"warning": true})", ""},
  };
  expectBlocks(cases, [](Writer& w, const json& r) { Warning(w, r); });
}

// "output" is preferred and "message" steps in when it is empty. With neither, the dash goes too,
// leaving "lint: error". The status must match exactly, including its case.
TEST(RenderLint, PrintsOnlyTheErrorStatus) {
  const BlockCase cases[] = {
      {"Output", R"({"lint": {"status": "error", "output": "E1: bad", "message": "m"}})",
       "lint: error \u2014 E1: bad\n"},
      {"MessageWhenOutputEmpty", R"({"lint": {"status": "error", "output": "", "message": "m"}})",
       "lint: error \u2014 m\n"},
      {"NeitherText", R"({"lint": {"status": "error"}})", "lint: error\n"},
      {"OtherStatus", R"({"lint": {"status": "ok", "output": "fine"}})", ""},
      {"StatusCaseMatters", R"({"lint": {"status": "ERROR", "output": "x"}})", ""},
      {"NotAnObject", R"({"lint": "error"})", ""},
  };
  expectBlocks(cases, [](Writer& w, const json& r) { Lint(w, r); });
}

// The next offset is the current one plus the limit, for example 20 + 50 = 70. The count shown is
// the limit unless a known total ends sooner: with a total of 30 and offset 20, it is 30 - 20 = 10
// instead of 50. A total of 0 does not reduce the count.
TEST(RenderTruncated, PrintsTheNoteAndPagingHint) {
  struct Case {
    const char* name;
    const char* result;
    // These are passed to the renderer as arguments; the result supplies just the flag and the
    // total.
    int64_t offset, limit;
    std::string want;
  };
  // "total" is used whenever it is a number, even 0, so it hides total_lines. The text "45" is not
  // a number, so total_lines takes over and 30.9 is cut to 30.
  const Case cases[] = {
      {"TotalLines", R"({"truncated": true, "total_lines": 1200})", 1, 500,
       "truncated: showing 500 of 1200\nhint: pass --offset 501 to read the next page\n"},
      {"LastPageShowsTheRest", R"({"truncated": true, "total": 45})", 40, 50,
       "truncated: showing 5 of 45\nhint: pass --offset 90 to read the next page\n"},
      {"NoTotal", R"({"truncated": true})", 1, 500,
       "truncated: showing 500 of 0\nhint: pass --offset 501 to read the next page\n"},
      {"TotalWinsOverTotalLines", R"({"truncated": true, "total": 0, "total_lines": 100})", 1, 50,
       "truncated: showing 50 of 0\nhint: pass --offset 51 to read the next page\n"},
      {"TotalNotANumber", R"({"truncated": true, "total": "45", "total_lines": 30.9})", 20, 50,
       "truncated: showing 10 of 30\nhint: pass --offset 70 to read the next page\n"},
      {"TruncatedAsText", R"({"truncated": "true", "total": 45})", 40, 50, ""},
      {"NotTruncated", R"({"truncated": false, "total": 45})", 40, 50, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StringWriter w;
    Truncated(w, json::parse(c.result), c.offset, c.limit);
    EXPECT_EQ(w.text(), c.want);
  }
}

// Runs a two-stream renderer over every case and compares both whole texts.
struct ContentCase {
  const char* name;
  const char* result;
  // The content and the notes about it are held apart, so a line sent to the wrong writer breaks
  // both comparisons.
  std::string out, err;
};

// Taking the array by reference lets N be deduced, so the loop covers a newly added case without a
// count to update.
template <size_t N, typename Render>
void expectContent(const ContentCase (&cases)[N], Render render) {
  for (const ContentCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Separate writers show which stream a line went to but not how the two interleave;
    // KeepsStreamOrderOnOneTerminal checks that.
    StringWriter out, err;
    render(out, err, json::parse(c.result));
    EXPECT_EQ(out.text(), c.out);
    EXPECT_EQ(err.text(), c.err);
  }
}

// The "(original ...)" part appears when the two sizes differ. Absent dimensions read as 0, so
// 10x20 without originals is reported against 0x0, while an empty result compares 0x0 with 0x0 and
// omits the part. The comparison uses the untruncated numbers: 10.5 differs from 10 although both
// print as 10.
TEST(RenderImage, DescribesTheImage) {
  const std::string note = "base64 data available in --json mode\n";
  const ContentCase cases[] = {
      {"Resized",
       R"({"media_type": "image/png", "original_size": 900, "width": 800, "height": 600,
           "original_width": 1600, "original_height": 1200})",
       "[image: 800x600 (original 1600x1200), image/png, 900 bytes]\n", note},
      {"SameSize",
       R"({"media_type": "image/jpeg", "original_size": 12, "width": 640, "height": 480,
           "original_width": 640, "original_height": 480})",
       "[image: 640x480, image/jpeg, 12 bytes]\n", note},
      {"NoOriginalDims", R"({"media_type": "image/gif", "width": 10, "height": 20})",
       "[image: 10x20 (original 0x0), image/gif, 0 bytes]\n", note},
      {"NothingAtAll", "{}", "[image: 0x0, , 0 bytes]\n", note},
      {"ComparedBeforeTruncation",
       R"({"width": 10.5, "height": 20, "original_width": 10, "original_height": 20, "original_size": 900.5})",
       "[image: 10x20 (original 10x20), , 900 bytes]\n", note},
  };
  expectContent(cases, [](Writer& out, Writer& err, const json& r) { Image(out, err, r); });
}

TEST(RenderPDF, DescribesThePDFAndItsPages) {
  const ContentCase pdf[] = {
      {"Size", R"({"original_size": 2048})", "[pdf: 2048 bytes]\n", "base64 data available in --json mode\n"},
      {"NoSize", "{}", "[pdf: 0 bytes]\n", "base64 data available in --json mode\n"},
  };
  expectContent(pdf, [](Writer& out, Writer& err, const json& r) { PDF(out, err, r); });

  // Entries are counted whatever their kind, so {}, "x" and null make three pages. A "pages" value
  // that is not an array counts as zero, even when it is the number 3.
  const ContentCase pages[] = {
      {"ThreePages", R"({"pages": [{}, "x", null], "original_size": 1048576})",
       "[pdf_pages: 3 pages extracted, 1048576 bytes total]\n",
       "base64 page data available in --json mode\n"},
      {"PagesNotAnArray", R"({"pages": 3})", "[pdf_pages: 0 pages extracted, 0 bytes total]\n",
       "base64 page data available in --json mode\n"},
  };
  expectContent(pages, [](Writer& out, Writer& err, const json& r) { PDFPages(out, err, r); });
}

// Cells and output texts belong to the first writer; the notebook header, image notes and
// truncation notice belong to the second.
TEST(RenderNotebook, PrintsCellsAndOutputs) {
  // The headings use each cell's "index", so the skipped second entry leaves a gap from 0 to 2,
  // and the header takes total_cells, 3.9 cut to 3, instead of counting entries. The image note
  // needs image_base64 to be present, even as null. Outputs with an unknown type, no type or the
  // wrong kind are ignored, and so is the image of the truncated output.
  const char* result = R"({
    "language": "python", "total_cells": 3.9,
    "cells": [
      {"index": 0, "cell_type": "code", "source": "print(1)\n",
       "outputs": [{"type": "stream", "text": "1\n"}]},
      "not a cell",
      {"index": 2, "cell_type": "code", "source": "x",
       "outputs": [
         {"type": "execute_result", "text": "42\n\n"},
         {"type": "display_data", "text": "", "image_base64": null, "image_media_type": "image/png"},
         {"type": "error", "text": ""},
         {"type": "truncated", "text": "output cut", "image_base64": "AAAA"},
         {"type": "unknown", "text": "ignored"},
         "not an output",
         {"text": "no type"},
         {"type": "stream", "text": "a\r\n"}
       ]},
      {"index": 3, "cell_type": "markdown", "source": "", "outputs": "none"}
    ]})";
  // Source text gets a line feed added as it stands, so "print(1)\n" leaves a blank line. Output
  // text loses its trailing line feeds and gets one back: "42\n\n" ends as "42\n", while the
  // carriage return in "a\r\n" stays. Empty source or output text adds no line.
  const ContentCase cases[] = {
      {"Full", result,
       "--- cell 0 [code] ---\n"
       "print(1)\n"
       "\n"
       "1\n"
       "--- cell 2 [code] ---\n"
       "x\n"
       "42\n"
       "a\r\n"
       "--- cell 3 [markdown] ---\n",
       "[notebook: 3 cells, language=python]\n"
       "  [output image: image/png \u2014 base64 available in --json mode]\n"
       "\n"
       "output cut\n"},
      {"Empty", R"({"cells": "none"})", "", "[notebook: 0 cells, language=]\n"},
  };
  expectContent(cases, [](Writer& out, Writer& err, const json& r) { Notebook(out, err, r); });
}

// Passing one writer as both streams records the order of the writes, as a user sees it when both
// go to the same terminal. An output's text must come before the note about its image.
TEST(RenderNotebook, KeepsStreamOrderOnOneTerminal) {
  StringWriter both;
  // The delimiter j is needed because "plot()" contains a closing parenthesis followed by a quote,
  // which would end a plain raw string.
  Notebook(both, both, json::parse(R"j({"total_cells": 1, "language": "r", "cells": [
      {"index": 0, "cell_type": "code", "source": "plot()",
       "outputs": [{"type": "display_data", "text": "fig", "image_base64": "x", "image_media_type": "image/svg"},
                   {"type": "error", "text": "warn"}]}]})j"));
  EXPECT_EQ(both.text(),
            "[notebook: 1 cells, language=r]\n"
            "--- cell 0 [code] ---\n"
            "plot()\n"
            "fig\n"
            "  [output image: image/svg \u2014 base64 available in --json mode]\n"
            "warn\n");
}

}  // namespace
}  // namespace vx::render
