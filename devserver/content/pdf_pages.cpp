// PDF page extraction.
#include "content/pdf_pages.h"

#include <stdlib.h>

#include <algorithm>
#include <charconv>
#include <map>

#include <fmt/format.h>

#include "content/media.h"
#include "files/file_io.h"
#include "process/process.h"

namespace dev::content {

namespace fs = std::filesystem;

namespace {

// Rendering is slow and answers grow fast: a page is some hundred kilobytes of base64.
constexpr int kMaxPages = 20;
// Dots per inch, passed to pdftoppm as -r. Pixels grow with the square, so 200 would mean four
// times as many per page.
constexpr int kResolution = 100;

// Accepts a number only if it fills the whole text: "", "0", "-2", "3a" and values too large for
// an int all give nullopt. Leading zeros are fine, which pageOfFile() relies on.
std::optional<int> positive(std::string_view s) {
  int n = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (ec != std::errc() || ptr != s.data() + s.size() || n < 1) return std::nullopt;
  return n;
}

// Owns a fresh folder and deletes it with its contents when the scope ends, on error returns too.
// An empty path() means it could not be created.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "vx-devserver-pdf-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable string, and `pattern` holds the
    // real name only after the call succeeds.
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempFolder() {
    // Taking an error code makes remove_all report failure without throwing a filesystem error,
    // which would be fatal in a destructor.
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// pdftoppm names its files prefix-N.png, with N zero-padded to the width of the page count.
std::optional<int> pageOfFile(const std::string& name) {
  size_t dash = name.rfind('-');
  if (dash == std::string::npos || !name.ends_with(".png")) return std::nullopt;
  // The 5 stands for the dash and ".png". For "page-07.png" the size is 11 and the dash is at 4,
  // so 2 characters, "07", are read as page 7.
  return positive(std::string_view(name).substr(dash + 1, name.size() - dash - 5));
}

}  // namespace

std::expected<PageRange, api::ToolError> parsePageRange(std::string_view text) {
  const size_t dash = text.find('-');
  // Without a dash, substr(0, npos) is the whole text and `last` copies `first`, so "3" means 3 to
  // 3. An open range such as "3-" or "-3" leaves an empty side and is refused.
  auto first = positive(text.substr(0, dash));
  auto last = dash == std::string_view::npos ? first : positive(text.substr(dash + 1));
  if (!first || !last || *first > *last) {
    return std::unexpected(api::ToolError{
        api::kInvalidArgument, fmt::format("pages \"{}\" is not a page or range such as 3 or 1-5", text)});
  }
  // Both ends count, so "1-20" passes and "1-21" does not. The subtraction cannot overflow because
  // first is at least 1.
  if (*last - *first + 1 > kMaxPages) {
    return std::unexpected(
        api::ToolError{api::kInvalidArgument, fmt::format("at most {} pages at a time", kMaxPages)});
  }
  return PageRange{*first, *last};
}

// Runs pdftoppm into a temporary folder and returns its images as base64 in page order. It does
// not check the range itself; limits on order and size come from parsePageRange().
std::expected<nlohmann::json, api::ToolError> renderPages(const fs::path& file, PageRange range) {
  if (process::findProgram("pdftoppm").empty()) {
    return std::unexpected(
        api::ToolError{api::kUnsupported,
                       "extracting PDF pages needs poppler's pdftoppm, which is not installed",
                       {{"hint", "read the file without pages to get the whole PDF"}}});
  }
  // Must stay in scope until the images have been read, since its destructor removes them.
  TempFolder out;
  if (out.path().empty())
    return std::unexpected(api::ToolError{api::kInternal, "cannot create a temporary folder"});
  process::Job job;
  job.argv = {"pdftoppm",    "-png",
              "-r",          std::to_string(kResolution),
              "-f",          std::to_string(range.first),
              "-l",          std::to_string(range.last),
              file.string(), (out.path() / "page").string()};
  job.workdir = out.path();
  job.timeout = std::chrono::seconds(60);
  auto run = process::run(job);
  if (!run) return std::unexpected(api::ToolError{api::kInternal, run.error()});
  if (run->exitCode != 0) {
    return std::unexpected(
        api::ToolError{api::kInvalidArgument, fmt::format("pdftoppm failed: {}", run->err)});
  }
  // A directory is listed in no particular order, so the map sorts by page number. Files whose
  // names do not fit the pattern are ignored.
  std::map<int, fs::path> pages;
  for (const auto& e : fs::directory_iterator(out.path())) {
    if (auto page = pageOfFile(e.path().filename().string())) pages[*page] = e.path();
  }
  nlohmann::json result = nlohmann::json::array();
  for (const auto& [page, path] : pages) {
    auto bytes = files::readWhole(path);
    if (!bytes) return std::unexpected(api::ToolError{api::kInternal, bytes.error()});
    result.push_back({{"page", page}, {"media_type", "image/png"}, {"data", base64(*bytes)}});
  }
  return result;
}

}  // namespace dev::content
