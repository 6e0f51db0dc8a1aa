// `read file` and `read raw`: fetch one file of the space and print it.
#include "cmd/read.h"

#include <cstdint>
#include <memory>
#include <optional>

#include "cmd/session.h"
#include "cmd/tool_call.h"
#include "render/render.h"
#include "result/fields.h"

namespace vx::cmd {

namespace {

// Fetches one file of the space through the tool API and prints it, with hints and warnings on
// stderr. addReadCommands ties the flags to shared options; each run step builds its payload with
// basePayload and posts it through postTool, which does not return on failure. runReadFile tries
// the renderers for non-text kinds first and falls back to plain text with a truncation note.
// runReadRaw sends no offset or limit and may print the content while it is still arriving, so its
// notes can come out in two parts, before and after the content.
struct ReadFileOptions {
  int64_t offset = 1;
  int64_t limit = 500;
  std::optional<double> mtime;  // --mtime only when given: 0 is a time too
  std::string pages, sheet, range, slides, paragraphs;
};

// cached_mtime is left out altogether when no time was given: `--mtime 0` sends 0, while no flag
// sends no such member.
nlohmann::json basePayload(const ToolContext& context, const std::string& path, std::optional<double> mtime) {
  nlohmann::json payload = toolPayload(context, {{"filepath", path}});
  if (mtime) payload["cached_mtime"] = *mtime;
  return payload;
}

// Sends the payload and stops unless a successful result came back.
nlohmann::json postOrEnd(const ToolCall& call, const std::string& endpoint, const nlohmann::json& payload) {
  nlohmann::json result = postTool(call, endpoint, payload);
  reportHintsAndWarning(call.io.err, result);
  return result;
}

// The content may be a whole large file: it is written from the result, not copied.
void printContent(Streams& io, const nlohmann::json& result) {
  io.out.write(result::textView(result, "content"));
}

// The non-text kinds have their own renderers; false for plain text.
bool renderContentKind(Streams& io, const nlohmann::json& result) {
  using Renderer = void (*)(Writer&, Writer&, const nlohmann::json&);
  // A type outside this table matches nothing and leaves the printing to the caller. A new kind
  // needs only a row here, provided its renderer takes both writers and the result.
  const std::pair<const char*, Renderer> kinds[] = {{"pdf", render::PDF},
                                                    {"image", render::Image},
                                                    {"notebook", render::Notebook},
                                                    {"pdf_pages", render::PDFPages}};
  const std::string type = result::text(result, "type");
  for (const auto& [name, renderer] : kinds) {
    if (type == name) {
      renderer(io.out, io.err, result);
      return true;
    }
  }
  return false;
}

// Offset and limit go out whatever the kind of file, an extraction only when its option is not
// empty. `--sheet 2` with the defaults sends offset 1, limit 500 and sheet "2" beside the path and
// the context.
Status runReadFile(const ReadFileOptions& opts, const ToolCall& call, const std::string& path) {
  nlohmann::json payload = basePayload(call.context, path, opts.mtime);
  payload["offset"] = opts.offset;
  payload["limit"] = opts.limit;
  // The keys are the payload's member names, which can differ from the flags: `--range` goes out
  // as cell_range. The values are pointers into opts, so no string is copied until it is used.
  const std::pair<const char*, const std::string*> extractions[] = {{"pages", &opts.pages},
                                                                    {"sheet", &opts.sheet},
                                                                    {"cell_range", &opts.range},
                                                                    {"slides", &opts.slides},
                                                                    {"paragraphs", &opts.paragraphs}};
  for (const auto& [key, value] : extractions) {
    if (!value->empty()) payload[key] = *value;
  }
  const nlohmann::json result = postOrEnd(call, "tools/read/file", payload);

  // A rendered kind returns here, so the truncation note below is given for plain text only.
  if (renderContentKind(call.io, result)) return {};
  printContent(call.io, result);
  render::Truncated(call.io.err, result, opts.offset, opts.limit);
  return {};
}

// `result` without the members of `before`.
nlohmann::json membersAfter(nlohmann::json result, const nlohmann::json& before) {
  // Goes by key alone, whatever the values. With success and hints in `before`, a result of
  // success, hints, content and warning keeps content and warning, so the hints are not printed
  // twice.
  for (const auto& [key, value] : before.items()) result.erase(key);
  return result;
}

// When the answer says it succeeded before the content comes, the content goes out as it
// arrives and is never held; the notes before it are printed first, any after it follow it.
Status runReadRaw(std::optional<double> mtime, const ToolCall& call, const std::string& path) {
  // Declared ahead of the callback, which holds it by reference and fills it while postTool is
  // still running.
  nlohmann::json before;
  client::StreamedText content{"content", &call.io.out, [&](const nlohmann::json& members) {
                                 // Without a true success among the members seen so far, streaming
                                 // is declined; the content is then printed from the result below,
                                 // after postTool has checked it.
                                 if (!result::isTrue(members, "success")) return false;
                                 reportHintsAndWarning(call.io.err, members);
                                 before = members;
                                 return true;
                               }};
  const nlohmann::json result =
      postTool(call, "tools/read/file/raw", basePayload(call.context, path, mtime), {}, &content);
  // The content is already out at this point, so printing it again would double it; only the notes
  // that came after it are left to report.
  if (content.written) {
    reportHintsAndWarning(call.io.err, membersAfter(result, before));
    return {};
  }
  reportHintsAndWarning(call.io.err, result);
  printContent(call.io, result);
  return {};
}

}  // namespace

void addReadCommands(cli::Command& root, Session& session) {
  cli::Command& readCmd = root.addOwnedCommand(std::make_unique<cli::Command>());
  readCmd.use = "read";
  readCmd.shortHelp = "Read files from the shared knowledge store";

  cli::Command& readFileCmd = readCmd.addOwnedCommand(std::make_unique<cli::Command>());
  readFileCmd.use = "file <path>";
  readFileCmd.shortHelp = "Read a file (text, image, PDF, notebook, or Office) — auto-detected by extension";
  readFileCmd.args = cli::exactArgs(1);
  // The flags keep raw pointers into these options and the run step a shared pointer, so the
  // options must live on after this function returns.
  auto opts = std::make_shared<ReadFileOptions>();
  readFileCmd.run = [&session, opts](cli::Invocation& inv) {
    opts->mtime = givenDouble(inv.command, "mtime");
    return runReadFile(*opts, session.toolCall(inv.io), inv.args[0]);
  };
  cli::FlagSet& f = readFileCmd.flags();
  f.addInt("offset", &opts->offset, 1, "Start line (1-based, text files only)");
  f.addInt("limit", &opts->limit, 500, "Max lines to return (text files only)");
  // There is no target because a default of 0 could not be told from a given 0; givenDouble
  // fetches the value when the command runs.
  f.addDouble("mtime", nullptr, 0, "Cached mtime for dedup (skip if unchanged)");
  f.addString("pages", &opts->pages, "", "PDF page range to extract, e.g. '1-5' or '3' (requires poppler)");
  f.addString("sheet", &opts->sheet, "", "Excel sheet name or 1-based index");
  f.addString("range", &opts->range, "", "Excel cell range to extract, e.g. A1:H80");
  f.addString("slides", &opts->slides, "", "PowerPoint slide range to extract, e.g. 1-5");
  f.addString("paragraphs", &opts->paragraphs, "", "DOCX paragraph range to extract, e.g. 1-80");

  cli::Command& readRawCmd = readCmd.addOwnedCommand(std::make_unique<cli::Command>());
  readRawCmd.use = "raw <path>";
  readRawCmd.shortHelp = "Read a file in full (no pagination)";
  readRawCmd.args = cli::exactArgs(1);
  readRawCmd.run = [&session](cli::Invocation& inv) {
    return runReadRaw(givenDouble(inv.command, "mtime"), session.toolCall(inv.io), inv.args[0]);
  };
  readRawCmd.flags().addDouble("mtime", nullptr, 0, "Cached mtime for dedup (skip if unchanged)");
}

}  // namespace vx::cmd
