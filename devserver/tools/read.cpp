// Reading files of a space.
#include "tools/read.h"

#include <fmt/format.h>

#include "api/fields.h"
#include "content/media.h"
#include "content/notebook.h"
#include "content/pdf_pages.h"
#include "files/file_io.h"
#include "files/paths.h"
#include "files/similar_files.h"
#include "text/paging.h"

namespace dev::tools {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Reads one file of a space and answers either its raw content or a form suited to its kind. Both
// entry points go through openTarget, which resolves the path, insists on a regular file and notes
// the mtime. If the caller's cached mtime still matches, they answer at once without reading the
// bytes. Otherwise readFile picks a builder by content kind, and each builder starts from base()
// so that path and mtime are present in its answer. Builders return std::expected, which answer()
// folds into a single JSON reply.
struct Target {
  fs::path path;
  std::string shown;  // the path as the caller wrote it
  double mtime = 0;
};

// Resolves `filepath` to an existing regular file of the space.
std::expected<Target, api::ToolError> openTarget(const spaces::Space& space, const std::string& filepath) {
  if (filepath.empty()) return std::unexpected(api::ToolError{api::kInvalidArgument, "filepath is required"});
  auto path = files::resolveInside(space.root, filepath);
  if (!path) return std::unexpected(path.error());
  std::error_code ec;
  // One status call serves the three tests below, so they all judge the same snapshot. It follows
  // symbolic links, so the type is that of the link's target.
  const fs::file_status st = fs::status(*path, ec);
  if (!fs::exists(st)) return std::unexpected(files::fileNotFound(space.root, filepath));
  if (fs::is_directory(st)) {
    return std::unexpected(
        api::ToolError{api::kInvalidArgument,
                       fmt::format("{} is a folder, not a file", filepath),
                       {{"hint", "`vx search . --type files --root PATH` lists the files of a folder"}}});
  }
  if (!fs::is_regular_file(st)) {
    return std::unexpected(
        api::ToolError{api::kInvalidArgument, fmt::format("{} is not a regular file", filepath)});
  }
  // The mtime is taken before the content is read. If the file is written in between, the answer
  // carries the older mtime, and a later cached_mtime check misses instead of hiding the change.
  return Target{*path, filepath, files::mtimeOf(*path)};
}

json base(const Target& t) {
  json r = api::successResult();
  r["filepath"] = t.shown;
  r["mtime"] = t.mtime;
  return r;
}

// Carries no content: the caller is expected to keep using the copy it holds.
json unchanged(const Target& t) {
  json r = base(t);
  r["unchanged"] = true;
  return r;
}

std::expected<json, api::ToolError> imageResult(const Target& t, const std::string& bytes) {
  auto info = content::imageInfo(bytes);
  if (!info)
    return std::unexpected(api::ToolError{
        api::kInvalidArgument, fmt::format("{} is not a readable PNG, JPEG or GIF image", t.shown)});
  json r = base(t);
  r["type"] = "image";
  r["media_type"] = info->mediaType;
  // The image is sent at its own size, so the shown and the original dimensions are equal.
  r["width"] = r["original_width"] = info->width;
  r["height"] = r["original_height"] = info->height;
  r["original_size"] = bytes.size();
  r["data"] = content::base64(bytes);
  return r;
}

std::expected<json, api::ToolError> pdfResult(const Target& t, const std::string& bytes,
                                              const std::string& pages) {
  json r = base(t);
  r["original_size"] = bytes.size();
  // Without `pages` the whole document is sent as base64. With it, the pages are rendered from the
  // file on disk, not from `bytes`, which then only supply original_size.
  if (pages.empty()) {
    r["type"] = "pdf";
    r["media_type"] = "application/pdf";
    r["data"] = content::base64(bytes);
    return r;
  }
  auto range = content::parsePageRange(pages);
  if (!range) return std::unexpected(range.error());
  auto rendered = content::renderPages(t.path, *range);
  if (!rendered) return std::unexpected(rendered.error());
  r["type"] = "pdf_pages";
  r["pages"] = std::move(*rendered);
  return r;
}

std::expected<json, api::ToolError> notebookResult(const Target& t, const std::string& bytes) {
  auto rendered = content::renderNotebook(bytes);
  if (!rendered) {
    return std::unexpected(api::ToolError{
        api::kInvalidArgument, fmt::format("{} is not a readable notebook: {}", t.shown, rendered.error())});
  }
  json r = base(t);
  r["type"] = "notebook";
  // update() merges the rendered keys into the answer and replaces those already there, so a
  // renderer key named "mtime" or "type" would win over the one set above.
  r.update(*rendered);
  return r;
}

// offset and limit are checked here and not in readFile, so bad values fail only for text and are
// ignored for images, PDFs and notebooks.
std::expected<json, api::ToolError> textResult(const Target& t, const std::string& bytes, int64_t offset,
                                               int64_t limit) {
  if (offset < 1)
    return std::unexpected(
        api::ToolError{api::kInvalidArgument, "offset must be at least 1 (lines count from 1)"});
  if (limit < 1) return std::unexpected(api::ToolError{api::kInvalidArgument, "limit must be at least 1"});
  text::Page page = text::pageText(bytes, offset, limit);
  json r = base(t);
  r["type"] = "text";
  r["content"] = std::move(page.content);
  r["total_lines"] = page.totalLines;
  r["truncated"] = page.truncated;
  r["offset"] = offset;
  r["limit"] = limit;
  // Asking for offset 20 in a 10-line file is a success with this hint. An empty file gets no
  // hint, because the default offset 1 would already be past its 0 lines.
  if (offset > page.totalLines && page.totalLines > 0) {
    r["hint"] = fmt::format("offset {} is past the end of the file ({} lines)", offset, page.totalLines);
  }
  return r;
}

api::ToolError officeUnsupported(const Target& t) {
  return api::ToolError{
      api::kUnsupported,
      fmt::format("{}: office documents ({}) cannot be read by vx-devserver", t.shown,
                  t.path.extension().string()),
      {{"hint", "`vx read raw` returns the file's bytes; convert it to text or PDF to read it here"}}};
}

// Takes the result by value so that a large payload can be moved out instead of copied.
json answer(std::expected<json, api::ToolError> result) {
  return result ? std::move(*result) : api::failureResult(result.error());
}

}  // namespace

json readFile(const spaces::Space& space, const json& body) {
  api::Fields f(body);
  const std::string filepath = f.text("filepath");
  const int64_t offset = f.integer("offset", 1);
  const int64_t limit = f.integer("limit", 500);
  const std::optional<double> cached = f.number("cached_mtime");
  const std::string pages = f.text("pages");
  if (f.error()) return api::failureResult(*f.error());

  auto target = openTarget(space, filepath);
  if (!target) return api::failureResult(target.error());
  // The cache check comes before the kind is looked at, so even an office document answers
  // `unchanged` when the mtime matches.
  if (cached && files::sameMtime(*cached, target->mtime)) return unchanged(*target);
  const content::Kind kind = content::kindOf(target->path);
  // Refused before the read, so no bytes are loaded for a document that cannot be shown.
  if (kind == content::Kind::office) return api::failureResult(officeUnsupported(*target));

  auto bytes = files::readWhole(target->path);
  if (!bytes) return api::failureResult({api::kInternal, bytes.error()});
  switch (kind) {
    case content::Kind::image:
      return answer(imageResult(*target, *bytes));
    case content::Kind::pdf:
      return answer(pdfResult(*target, *bytes, pages));
    case content::Kind::notebook:
      return answer(notebookResult(*target, *bytes));
    // Every kind without a case of its own is paged as text.
    default:
      return answer(textResult(*target, *bytes, offset, limit));
  }
}

// Skips the kind dispatch, so office documents, which readFile refuses, are returned here as they
// are.
json readRaw(const spaces::Space& space, const json& body) {
  api::Fields f(body);
  const std::string filepath = f.text("filepath");
  const std::optional<double> cached = f.number("cached_mtime");
  if (f.error()) return api::failureResult(*f.error());

  auto target = openTarget(space, filepath);
  if (!target) return api::failureResult(target.error());
  if (cached && files::sameMtime(*cached, target->mtime)) return unchanged(*target);
  auto bytes = files::readWhole(target->path);
  if (!bytes) return api::failureResult({api::kInternal, bytes.error()});
  json r = base(*target);
  // The size must be taken before the next line moves the bytes away.
  r["size"] = bytes->size();
  r["content"] = std::move(*bytes);
  return r;
}

}  // namespace dev::tools
