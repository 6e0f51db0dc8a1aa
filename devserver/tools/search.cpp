// Searching a space.
#include "tools/search.h"

#include <chrono>
#include <set>

#include <fmt/format.h>

#include "api/fields.h"
#include "files/file_io.h"
#include "files/glob.h"
#include "files/paths.h"
#include "files/walk.h"
#include "text/line_matcher.h"
#include "text/lines.h"

namespace dev::tools {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// Searches a space by regular expression, over file contents or over file names, and returns one
// page of results with totals. searchFiles validates the request, compiles the query, lists the
// candidate files and feeds them one by one to a Scan, which decides what falls on the page and
// counts the rest. One deadline, fixed before the listing starts, covers both the walk and the
// matching. When it passes, the loop stops and the results gathered so far are still answered.
constexpr size_t kMaxFiles = 200000;

struct Request {
  std::string query, rootDir, type, glob, outputMode;
  int64_t context = 0, offset = 0, maxResults = 50, timeout = 30;
};

// Every check runs, and the request is handed out only if none failed, so later code can rely on
// offset >= 0, max_results >= 1 and a context of 0 to 1000.
std::expected<Request, api::ToolError> readRequest(const json& body) {
  api::Fields f(body);
  Request r;
  r.query = f.text("query");
  r.rootDir = f.text("root_dir", ".");
  r.type = f.text("search_type", "content");
  r.glob = f.text("file_glob");
  r.outputMode = f.text("output_mode", "content");
  r.context = f.integer("context", 0);
  r.offset = f.integer("offset", 0);
  r.maxResults = f.integer("max_results", 50);
  r.timeout = f.integer("timeout", 30);
  if (r.query.empty()) f.fail("query is required");
  // Appended, not assigned: g++ 12 misjudges the size of a literal assigned to a string that is
  // known to be empty here and warns of an overflow that cannot happen.
  if (r.rootDir.empty()) r.rootDir.push_back('.');
  if (r.type != "content" && r.type != "files") f.fail("search_type must be \"content\" or \"files\"");
  if (r.outputMode != "content" && r.outputMode != "files_only" && r.outputMode != "count") {
    f.fail("output_mode must be \"content\", \"files_only\" or \"count\"");
  }
  if (r.context < 0 || r.context > 1000) f.fail("context must be between 0 and 1000");
  if (r.offset < 0) f.fail("offset must not be negative");
  if (r.maxResults < 1) f.fail("max_results must be at least 1");
  if (r.timeout < 1) f.fail("timeout must be at least 1 second");
  if (f.error()) return std::unexpected(*f.error());
  return r;
}

// The state of one search: the page being collected and the totals.
class Scan {
 public:
  Scan(const Request& req, const text::LineMatcher& matcher, Clock::time_point deadline)
      : req_(req), matcher_(matcher), deadline_(deadline) {}

  // Once true it stays true, so a time-out noticed in the middle of a file also ends the outer
  // loop and is reported by answer().
  bool expired() {
    if (!timedOut_ && Clock::now() > deadline_) timedOut_ = true;
    return timedOut_;
  }

  void fileName(const std::string& path) {
    if (matcher_.matches(path)) addFile(path, 1);
  }

  void fileContent(const fs::path& root, const std::string& path) {
    auto content = files::readWhole(root / path);
    // Unreadable and binary files are passed over silently and are not counted in files_searched.
    if (!content || files::looksBinary(*content)) return;
    ++searched_;
    // The callback lets the matcher notice the deadline inside a large file, not just between
    // files.
    const std::vector<size_t> hits = matcher_.matchingLines(*content, [this] { return expired(); });
    if (hits.empty()) return;
    if (req_.outputMode == "content") {
      addLines(path, *content, hits);
    } else {
      addFile(path, static_cast<int64_t>(hits.size()));
    }
  }

  json answer() const {
    json r = api::successResult();
    // Counts exist only for content search. A file name search with output_mode "count" still
    // answers `matches`, and addFile tests the same condition to fill the right container.
    if (req_.outputMode == "count" && req_.type == "content") {
      r["counts"] = counts_;
    } else {
      r["matches"] = matches_;
    }
    r["total"] = total_;
    r["offset"] = req_.offset;
    // With offset 0, 120 results and 50 returned, 120 - 0 > 50 means more remain. With offset 10
    // and 5 results the first test fails, so an offset past the end is not called truncated.
    r["truncated"] = timedOut_ || (total_ > req_.offset && total_ - req_.offset > returned_);
    r["files_searched"] = searched_;
    if (timedOut_) {
      r["timed_out"] = true;
      r["warning"] = fmt::format("search timed out after {} s; results are partial", req_.timeout);
    }
    return r;
  }

  void countSearched() { ++searched_; }

 private:
  // Written without offset + maxResults, which a caller could make overflow.
  bool onPage() const { return total_ >= req_.offset && total_ - req_.offset < req_.maxResults; }

  // A file-level result (files_only, count, file names).
  void addFile(const std::string& path, int64_t matches) {
    if (onPage()) {
      if (req_.outputMode == "count" && req_.type == "content") {
        counts_[path] = matches;
      } else {
        matches_.push_back(path);
      }
      ++returned_;
    }
    ++total_;
  }

  // Line results of one file (0-based `hits`), with the context lines of those on the page.
  void addLines(const std::string& path, std::string_view content, const std::vector<size_t>& hits) {
    std::set<int64_t> shown, matched;
    for (size_t hit : hits) {
      if (onPage()) {
        const int64_t line = static_cast<int64_t>(hit) + 1;
        matched.insert(line);
        for (int64_t l = std::max<int64_t>(1, line - req_.context); l <= line + req_.context; ++l)
          shown.insert(l);
        ++returned_;
      }
      // Counting goes on after the page is full, so that total covers matches that are not
      // returned.
      ++total_;
    }
    // Saves splitting the file when none of its matches are on the page.
    if (shown.empty()) return;
    const std::vector<std::string_view> lines = text::splitLines(content);
    for (int64_t l : shown) {
      // The context range is not capped at the end of the file above; as the set is ordered, the
      // first line past the end means the rest are too.
      if (l > static_cast<int64_t>(lines.size())) break;
      json entry = {{"file", path}, {"line", l}, {"content", std::string(lines[static_cast<size_t>(l - 1)])}};
      // A match that is off the page but near one on it is shown as context, because only matches
      // on the page enter `matched`.
      if (!matched.contains(l)) entry["context"] = true;
      matches_.push_back(std::move(entry));
    }
  }

  const Request& req_;
  const text::LineMatcher& matcher_;
  Clock::time_point deadline_;
  json matches_ = json::array();
  json counts_ = json::object();
  int64_t total_ = 0, returned_ = 0, searched_ = 0;
  bool timedOut_ = false;
};

std::expected<std::vector<std::string>, api::ToolError> candidates(const spaces::Space& space,
                                                                   const Request& req,
                                                                   Clock::time_point deadline,
                                                                   bool& cutShort) {
  // root_dir may name a folder or a single file. A single file becomes a list of one and leaves
  // cutShort as it was.
  auto root = files::resolveInside(space.root, req.rootDir);
  if (!root) return std::unexpected(root.error());
  std::error_code ec;
  std::vector<std::string> found;
  if (fs::is_regular_file(*root, ec)) {
    found.push_back(files::relativeSlash(space.root, *root));
  } else if (fs::is_directory(*root, ec)) {
    files::Listing listing = files::listFiles(space.root, *root, kMaxFiles, deadline);
    cutShort = !listing.complete;
    found = std::move(listing.files);
  } else {
    return std::unexpected(
        api::ToolError{api::kNotFound, fmt::format("root_dir {} does not exist", req.rootDir)});
  }
  if (!req.glob.empty()) {
    files::Glob pattern(req.glob);
    // Paths are relative to the space, not to root_dir, and the glob sees them in that form.
    // Filtering follows the listing, so excluded files still use up kMaxFiles.
    std::erase_if(found, [&](const std::string& f) { return !pattern.matches(f); });
  }
  return found;
}

}  // namespace

json searchFiles(const spaces::Space& space, const json& body) {
  auto req = readRequest(body);
  if (!req) return api::failureResult(req.error());
  const auto matcher = text::LineMatcher::compile(req->query);
  if (!matcher) {
    return api::failureResult(
        {api::kInvalidArgument, fmt::format("query is not a valid regular expression: {}", matcher.error())});
  }
  // Set before the walk, so time spent listing files is taken from the time left for matching.
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(req->timeout);
  bool cutShort = false;
  auto found = candidates(space, *req, deadline, cutShort);
  if (!found) return api::failureResult(found.error());

  Scan scan(*req, *matcher, deadline);
  for (const std::string& file : *found) {
    if (scan.expired()) break;
    if (req->type == "files") {
      scan.countSearched();
      scan.fileName(file);
    } else {
      scan.fileContent(space.root, file);
    }
  }
  json r = scan.answer();
  // A time-out noted by the scan already has its own warning, which is kept.
  if (cutShort && !r.contains("timed_out")) {
    r["truncated"] = true;
    r["warning"] = fmt::format("the space has more than {} files; only the first were searched", kMaxFiles);
  }
  return r;
}

}  // namespace dev::tools
