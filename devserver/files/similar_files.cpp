// Similar file names.
#include "files/similar_files.h"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "files/paths.h"
#include "files/walk.h"
#include "text/similarity.h"

namespace dev::files {

namespace {

// A space with more files than this is only partly compared: the suggestion is a
// courtesy and must not slow the failure answer down.
constexpr size_t kMaxFilesCompared = 20000;
// The lowest score still suggested, the bound itself included.
constexpr double kMinScore = 0.5;

std::string lower(std::string_view s) {
  std::string out(s);
  // Taken as unsigned char because std::tolower is undefined for negative values, which bytes
  // above 127 can be in a plain char.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

std::string baseName(std::string_view path) {
  size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

double score(const std::string& candidate, const std::string& wantedPath, const std::string& wantedName) {
  const std::string name = lower(baseName(candidate));
  // `wantedName` arrives in lower case, so a wanted "README.md" matches "docs/readme.md" here and
  // needs no likeness computed.
  if (name == wantedName) return 2;
  // The better of the two counts, so a misspelt folder can be made up for by a close file name,
  // and the reverse.
  return std::max(text::likeness(name, wantedName), text::likeness(lower(candidate), wantedPath));
}

}  // namespace

std::vector<std::string> similarFiles(const std::filesystem::path& root, std::string_view missing,
                                      size_t max) {
  const std::string wantedPath = lower(missing);
  const std::string wantedName = lower(baseName(missing));
  struct Scored {
    std::string path;
    double score;
  };
  std::vector<Scored> scored;
  // The files are listed relative to `root`, the form in which `missing` must be given for whole
  // paths to compare well.
  for (std::string& f : listFiles(root, root, kMaxFilesCompared).files) {
    double s = score(f, wantedPath, wantedName);
    // `f` is moved only after score() has read it.
    if (s >= kMinScore) scored.push_back({std::move(f), s});
  }
  // Stable, so files with equal scores stay in the sorted order of the listing.
  std::stable_sort(scored.begin(), scored.end(),
                   [](const Scored& a, const Scored& b) { return a.score > b.score; });
  std::vector<std::string> out;
  for (size_t i = 0; i < scored.size() && i < max; ++i) out.push_back(scored[i].path);
  return out;
}

api::ToolError fileNotFound(const std::filesystem::path& root, const std::string& shown) {
  api::ToolError error{api::kNotFound, fmt::format("file not found: {}", shown)};
  // Cleaned to the form of the listed paths, "./src//a.cpp" to "src/a.cpp", while the message
  // keeps the caller's spelling.
  std::vector<std::string> similar = similarFiles(root, cleanSlashPath(shown));
  if (similar.empty()) {
    error.extra["hint"] = "check the path; `vx search NAME --type files` finds files by name";
  } else {
    error.extra["hint"] = "check the path; files with similar names are listed below";
    error.extra["similar_files"] = similar;
  }
  return error;
}

}  // namespace dev::files
