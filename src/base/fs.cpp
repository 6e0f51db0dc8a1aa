// Lexical path forms and folder checks, the same on every system but for its separators.
#include "base/fs.h"

#include <algorithm>

namespace vx {

namespace fs = std::filesystem;

namespace {

// "/" everywhere; "\" as well on Windows, where it is the preferred one.
bool isSeparator(char c) { return c == '/' || c == static_cast<char>(fs::path::preferred_separator); }

// How many leading bytes of `path` are its root ("/", "C:\"), which keeps
// its separator when the rest is cleaned away.
size_t rootSize(std::string_view path) { return utf8FromPath(pathFromUtf8(path).root_path()).size(); }

// `path` without trailing separators, never shorter than its root or one byte.
std::string_view withoutTrailingSeparators(std::string_view path) {
  const size_t keep = std::max<size_t>(1, rootSize(path));
  while (path.size() > keep && isSeparator(path.back())) path.remove_suffix(1);
  return path;
}

}  // namespace

std::string cleanPath(std::string_view path) {
  // A share ("\\server\share\...") is a root the C++ library does not know on Windows: it would
  // make one "\" of the two. The pair is kept, and what follows it cleaned.
  if (fs::path::preferred_separator == '\\' && path.size() > 2 && isSeparator(path[0]) &&
      isSeparator(path[1]) && !isSeparator(path[2])) {
    return "\\\\" + cleanPath(path.substr(2));
  }
  std::string clean(withoutTrailingSeparators(utf8FromPath(pathFromUtf8(path).lexically_normal())));
  return clean.empty() ? "." : clean;
}

std::string joinPath(std::string_view base, std::initializer_list<std::string_view> parts) {
  fs::path joined = pathFromUtf8(base);
  for (std::string_view part : parts) joined /= pathFromUtf8(part);
  // Cleaned from its text: put together with "/", a path may keep a leading "//" as one element,
  // which lexically_normal would then leave as it is.
  return cleanPath(utf8FromPath(joined));
}

std::string dirOf(const std::string& path) {
  std::string dir = utf8FromPath(pathFromUtf8(path).parent_path());
  return dir.empty() ? "." : dir;
}

std::string baseOf(std::string_view path) {
  if (path.empty()) return ".";
  path = withoutTrailingSeparators(path);
  if (path.size() == rootSize(path)) return std::string(path);
  return utf8FromPath(pathFromUtf8(path).filename());
}

Result<std::string> absPath(const std::string& path) {
  if (pathFromUtf8(path).is_absolute()) return cleanPath(path);
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  if (ec) return std::unexpected(wrapError("getwd .", Error{ec.message()}));
  return cleanPath(utf8FromPath(cwd / pathFromUtf8(path)));
}

bool isDirectory(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(pathFromUtf8(path), ec);
}

}  // namespace vx
