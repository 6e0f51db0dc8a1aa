// Tests of the read endpoints.
#include "tools/read.h"

#include <gtest/gtest.h>

#include "process/process.h"
#include "temp_dir.h"

namespace {

using nlohmann::json;
using vx::test::TempDir;

// Exercises the read functions of dev::tools on real files in a temporary folder that the fixture
// sets up afresh for each test. A test writes its files through dir, sends a JSON body through
// read(), which adds the space root and calls readFile, and then checks the JSON answer. Refusals
// are read from that answer too, as success false with an error code. The last test goes round
// read() and calls readRaw itself with the same space.
class ReadTool : public testing::Test {
 protected:
  // Takes the body by value, so the space_root added here stays out of the caller's own object,
  // such as the const table of cases.
  json read(json body) {
    body["space_root"] = "team";
    return dev::tools::readFile(space(), body);
  }
  dev::spaces::Space space() const { return {"team", dir.path()}; }
  TempDir dir;
};

TEST_F(ReadTool, PagesTextAndReportsMtime) {
  dir.write("notes/plan.md", "1\n2\n3\n4\n5\n");
  json r = read({{"filepath", "notes/plan.md"}, {"offset", 2}, {"limit", 2}});
  EXPECT_EQ(r["success"], true);
  EXPECT_EQ(r["content"], "2\n3\n");
  EXPECT_EQ(r["total_lines"], 5);
  EXPECT_EQ(r["truncated"], true);
  // ASSERT, because get<double>() on the next line throws when the value is no number.
  ASSERT_TRUE(r["mtime"].is_number());
  EXPECT_GT(r["mtime"].get<double>(), 0);

  // Sending back the mtime just received must save the transfer. Comparing the whole object shows
  // that no content comes along.
  json again = read({{"filepath", "notes/plan.md"}, {"cached_mtime", r["mtime"]}});
  EXPECT_EQ(
      again,
      (json{{"success", true}, {"unchanged", true}, {"filepath", "notes/plan.md"}, {"mtime", r["mtime"]}}));

  // 12.5 differs from the mtime of a file written a moment ago, so the full content comes back.
  json stale = read({{"filepath", "notes/plan.md"}, {"cached_mtime", 12.5}});
  EXPECT_EQ(stale["content"], "1\n2\n3\n4\n5\n");
}

TEST_F(ReadTool, FailsClearly) {
  dir.write("notes/plan.md", "x\n");
  dir.write("report.docx", "PK");
  struct Case {
    const char* name;
    json body;
    const char* code;
  };
  // Offset 0 is refused because lines count from 1, and the string "2" is not converted to a
  // number. A path that leaves the space has a code of its own, INVALID_PATH.
  const Case cases[] = {
      {"Folder", {{"filepath", "notes"}}, "INVALID_ARGUMENT"},
      {"OffsetZero", {{"filepath", "notes/plan.md"}, {"offset", 0}}, "INVALID_ARGUMENT"},
      {"OffsetNotANumber", {{"filepath", "notes/plan.md"}, {"offset", "2"}}, "INVALID_ARGUMENT"},
      {"NoPath", json::object(), "INVALID_ARGUMENT"},
      {"Escape", {{"filepath", "../x"}}, "INVALID_PATH"},
      {"Office", {{"filepath", "report.docx"}}, "UNSUPPORTED"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json r = read(c.body);
    EXPECT_EQ(r["success"], false);
    EXPECT_EQ(r["error"]["code"], c.code);
  }
}

TEST_F(ReadTool, MissingFileListsSimilarFiles) {
  dir.write("notes/plan.md", "x\n");
  dir.write("archive/plan.md", "x\n");
  dir.write("unrelated.txt", "x\n");
  // There is no docs folder; the suggestions are files of the same name elsewhere, in path order,
  // and unrelated.txt stays out.
  json r = read({{"filepath", "docs/plan.md"}});
  EXPECT_EQ(r["error"]["code"], "NOT_FOUND");
  EXPECT_EQ(r["similar_files"], (json{"archive/plan.md", "notes/plan.md"}));
  EXPECT_TRUE(r["hint"].is_string());
}

TEST_F(ReadTool, AnswersImagesNotebooksAndPdfs) {
  // The explicit length 24 keeps the zero bytes, at which a C string would end. The data stops
  // right after the width 2 and height 3 of the PNG header, so both must be found without decoding
  // any pixels.
  dir.write("pic.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x02\0\0\0\x03", 24));
  // Notebook text may be an array of pieces or a single string, and both forms occur here. The
  // image data has a line break inside its base64.
  dir.write("nb.ipynb", R"({"metadata": {"kernelspec": {"language": "python"}}, "cells": [
      {"cell_type": "code", "source": ["x = 1\n", "x"], "outputs": [
        {"output_type": "execute_result", "data": {"text/plain": ["1"], "image/png": "iVBO\nRw=="}},
        {"output_type": "stream", "text": "hi\n"},
        {"output_type": "error", "ename": "ValueError", "evalue": "bad"}]},
      {"cell_type": "markdown", "source": "# T"}]})");
  dir.write("doc.pdf", "%PDF-1.4 stub");

  json image = read({{"filepath", "pic.png"}});
  EXPECT_EQ(image["type"], "image");
  EXPECT_EQ(image["media_type"], "image/png");
  EXPECT_EQ(image["width"], 2);
  EXPECT_EQ(image["original_height"], 3);
  EXPECT_EQ(image["original_size"], 24);
  EXPECT_TRUE(image["data"].is_string());

  json nb = read({{"filepath", "nb.ipynb"}});
  EXPECT_EQ(nb["type"], "notebook");
  EXPECT_EQ(nb["language"], "python");
  EXPECT_EQ(nb["total_cells"], 2);
  EXPECT_EQ(nb["cells"][0]["source"], "x = 1\nx");
  // Outputs come back in one flat shape: text pieces are joined, ename and evalue become
  // "ValueError: bad", and the image data has lost its line break.
  EXPECT_EQ(nb["cells"][0]["outputs"], (json{{{"type", "execute_result"},
                                              {"text", "1"},
                                              {"image_base64", "iVBORw=="},
                                              {"image_media_type", "image/png"}},
                                             {{"type", "stream"}, {"text", "hi\n"}},
                                             {{"type", "error"}, {"text", "ValueError: bad"}}}));
  EXPECT_EQ(nb["cells"][1]["index"], 1);

  // Without pages the file is sent whole as base64, so the 13-byte stub need not be a valid PDF.
  json pdf = read({{"filepath", "doc.pdf"}});
  EXPECT_EQ(pdf["type"], "pdf");
  EXPECT_EQ(pdf["original_size"], 13);
  EXPECT_EQ(pdf["data"], "JVBERi0xLjQgc3R1Yg==");

  // A range that runs backwards is refused, and this must hold whether or not pdftoppm is
  // installed, since this test has no skip.
  json badRange = read({{"filepath", "doc.pdf"}, {"pages", "3-1"}});
  EXPECT_EQ(badRange["error"]["code"], "INVALID_ARGUMENT");
}

// A one-page PDF, small enough to write by hand; poppler rebuilds the missing cross-reference table.
const char* kOnePagePdf =
    "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
    "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
    "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 72 72] >> endobj\n"
    "trailer << /Root 1 0 R >>\n%%EOF\n";

TEST_F(ReadTool, RendersPdfPagesWithPoppler) {
  if (dev::process::findProgram("pdftoppm").empty()) GTEST_SKIP() << "pdftoppm is not installed";
  dir.write("one.pdf", kOnePagePdf);
  json r = read({{"filepath", "one.pdf"}, {"pages", "1"}});
  ASSERT_EQ(r["success"], true) << r.dump();
  EXPECT_EQ(r["type"], "pdf_pages");
  ASSERT_EQ(r["pages"].size(), 1u);
  EXPECT_EQ(r["pages"][0]["page"], 1);
  EXPECT_TRUE(r["pages"][0]["data"].get<std::string>().starts_with("iVBOR"));  // PNG signature

  // The document has one page, so a range that begins at 2 lies wholly past its end.
  json past = read({{"filepath", "one.pdf"}, {"pages", "2-3"}});
  EXPECT_EQ(past["error"]["code"], "INVALID_ARGUMENT");
}

TEST_F(ReadTool, RawReturnsTheWholeFile) {
  // Built by appending: g++ 12 misreads `string + "\n" + string` here as an overflow.
  std::string big(2000, 'x');
  // The first newline ends the line of 2000 characters and the other 600 add empty lines: 601
  // lines and 2601 bytes.
  big.append(601, '\n');
  dir.write("big.txt", big);
  json r = dev::tools::readRaw(space(), {{"filepath", "big.txt"}});
  EXPECT_EQ(r["content"].get<std::string>().size(), 2601u);
  EXPECT_FALSE(r.contains("truncated"));
  EXPECT_TRUE(r["mtime"].is_number());
}

}  // namespace
