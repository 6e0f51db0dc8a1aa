// `read file` and `read raw`: fetch one file of the space and print it.
#include <cstdint>

#include "base/exit.h"
#include "cmd/root.h"
#include "render/render.h"
#include "result/fields.h"

namespace vx::cmd {

namespace {

cli::Command readCmd;
cli::Command readFileCmd;
cli::Command readRawCmd;

int64_t readOffset = 1;
int64_t readLimit = 500;
double readMtime = 0;
bool readMtimeSet = false;
std::string readPages, readSheet, readRange, readSlides, readParas;

Status recordMtime(cli::Invocation& inv) {
  readMtimeSet = inv.command.flagChanged("mtime");
  return {};
}

nlohmann::json basePayload(const std::string& path) {
  nlohmann::json payload = {{"filepath", path}, {"space_root", spaceRoot}, {"task_id", taskID}};
  if (readMtimeSet) payload["cached_mtime"] = readMtime;
  return payload;
}

// Sends the payload and stops unless a successful result came back.
nlohmann::json postOrEnd(cli::Invocation& inv, const std::string& endpoint, const nlohmann::json& payload) {
  nlohmann::json result = postTool(inv.io, endpoint, payload);
  render::Hints(inv.io.err, result);
  render::Warning(inv.io.err, result);
  return result;
}

// The content may be a whole large file: it is written from the result, not copied.
void printContent(cli::Invocation& inv, const nlohmann::json& result) {
  inv.io.out.write(result::textView(result, "content"));
}

// The non-text kinds have their own renderers; false for plain text.
bool renderContentKind(cli::Invocation& inv, const nlohmann::json& result) {
  using Renderer = void (*)(Writer&, Writer&, const nlohmann::json&);
  const std::pair<const char*, Renderer> kinds[] = {{"pdf", render::PDF},
                                                    {"image", render::Image},
                                                    {"notebook", render::Notebook},
                                                    {"pdf_pages", render::PDFPages}};
  const std::string type = result::text(result, "type");
  for (const auto& [name, renderer] : kinds) {
    if (type == name) {
      renderer(inv.io.out, inv.io.err, result);
      return true;
    }
  }
  return false;
}

Status runReadFile(cli::Invocation& inv) {
  nlohmann::json payload = basePayload(inv.args[0]);
  payload["offset"] = readOffset;
  payload["limit"] = readLimit;
  const std::pair<const char*, const std::string*> extractions[] = {{"pages", &readPages},
                                                                    {"sheet", &readSheet},
                                                                    {"cell_range", &readRange},
                                                                    {"slides", &readSlides},
                                                                    {"paragraphs", &readParas}};
  for (const auto& [key, value] : extractions) {
    if (!value->empty()) payload[key] = *value;
  }
  const nlohmann::json result = postOrEnd(inv, "tools/read/file", payload);

  if (renderContentKind(inv, result)) return {};
  printContent(inv, result);
  render::Truncated(inv.io.err, result, readOffset, readLimit);
  return {};
}

Status runReadRaw(cli::Invocation& inv) {
  const nlohmann::json result = postOrEnd(inv, "tools/read/file/raw", basePayload(inv.args[0]));
  printContent(inv, result);
  return {};
}

}  // namespace

void addReadCommands(cli::Command& root) {
  readCmd.use = "read";
  readCmd.shortHelp = "Read files from the shared knowledge store";

  readFileCmd.use = "file <path>";
  readFileCmd.shortHelp = "Read a file (text, image, PDF, notebook, or Office) — auto-detected by extension";
  readFileCmd.args = cli::exactArgs(1);
  readFileCmd.preRun = recordMtime;
  readFileCmd.run = runReadFile;
  cli::FlagSet& f = readFileCmd.flags();
  f.addInt("offset", &readOffset, 1, "Start line (1-based, text files only)");
  f.addInt("limit", &readLimit, 500, "Max lines to return (text files only)");
  f.addDouble("mtime", &readMtime, 0, "Cached mtime for dedup (skip if unchanged)");
  f.addString("pages", &readPages, "", "PDF page range to extract, e.g. '1-5' or '3' (requires poppler)");
  f.addString("sheet", &readSheet, "", "Excel sheet name or 1-based index");
  f.addString("range", &readRange, "", "Excel cell range to extract, e.g. A1:H80");
  f.addString("slides", &readSlides, "", "PowerPoint slide range to extract, e.g. 1-5");
  f.addString("paragraphs", &readParas, "", "DOCX paragraph range to extract, e.g. 1-80");

  readRawCmd.use = "raw <path>";
  readRawCmd.shortHelp = "Read a file in full (no pagination)";
  readRawCmd.args = cli::exactArgs(1);
  readRawCmd.preRun = recordMtime;
  readRawCmd.run = runReadRaw;
  readRawCmd.flags().addDouble("mtime", &readMtime, 0, "Cached mtime for dedup (skip if unchanged)");

  readCmd.addCommand(readFileCmd);
  readCmd.addCommand(readRawCmd);
  root.addCommand(readCmd);
}

}  // namespace vx::cmd
