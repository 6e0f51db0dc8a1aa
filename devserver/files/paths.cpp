// Path confinement inside a space folder.
#include "files/paths.h"

#include <system_error>
#include <vector>

#include <fmt/format.h>

namespace dev::files {

namespace fs = std::filesystem;

namespace {

// Turns a relative path from a request into an absolute one under the root. The text is cleaned
// first, which settles inner ".." elements and exposes those that climb out; then links are
// followed on disk, and the result is compared with the root. The comparison has to come last,
// because only the resolved path shows where a link leads.
std::vector<std::string_view> splitSlash(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  // `<=` lets a trailing slash yield a final empty part: "a/" gives "a" and "".
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

constexpr int kMaxLinkDepth = 40;

// Resolves every symbolic link along the absolute `path`, element by element. Unlike
// weakly_canonical this also follows a link whose target does not exist yet, which
// a later write would otherwise follow out of the space.
std::expected<fs::path, std::string> resolveLinks(const fs::path& path, int depth = 0) {
  // `depth` counts links followed, so a cycle such as a -> b -> a ends in this error instead of
  // endless recursion.
  if (depth > kMaxLinkDepth) return std::unexpected("too many levels of symbolic links");
  fs::path current = path.root_path();
  // Skips the root element, which `current` already holds; `path` must therefore be absolute.
  for (auto it = std::next(path.begin()); it != path.end(); ++it) {
    const fs::path& element = *it;
    if (element.empty() || element == ".") continue;
    // Link targets can bring in "..". `current` is free of links by now, so its parent is the real
    // parent folder.
    if (element == "..") {
      current = current.parent_path();
      continue;
    }
    const fs::path next = current / element;
    std::error_code ec;
    // An element that does not exist is no link and is kept as it stands.
    if (!fs::is_symlink(fs::symlink_status(next, ec))) {
      current = next;
      continue;
    }
    const fs::path target = fs::read_symlink(next, ec);
    if (ec) return std::unexpected(ec.message());
    // A relative target counts from the link's folder: for /s/a/l -> ../b and a remaining "x", the
    // walk restarts on /s/a/../b/x, since the target may hold links itself.
    fs::path rest = target.is_absolute() ? target : current / target;
    for (auto tail = std::next(it); tail != path.end(); ++tail) rest /= *tail;
    return resolveLinks(rest, depth + 1);
  }
  return current;
}

api::ToolError invalidPath(std::string message) {
  return api::ToolError{api::kInvalidPath,
                        std::move(message),
                        {{"hint", "paths are relative to the space root and must stay inside it"}}};
}

}  // namespace

std::string cleanSlashPath(std::string_view path) {
  const bool rooted = !path.empty() && path.front() == '/';
  std::vector<std::string_view> kept;
  for (std::string_view part : splitSlash(path)) {
    if (part.empty() || part == ".") continue;
    // Only a real name can be cancelled: "a/b/../c" becomes "a/c", while "../../x" keeps both
    // "..".
    if (part == ".." && !kept.empty() && kept.back() != "..") {
      kept.pop_back();
    } else if (part == ".." && rooted) {
      continue;  // "/.." is "/"
    } else {
      kept.push_back(part);
    }
  }
  std::string out = rooted ? "/" : "";
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out += '/';
    out += kept[i];
  }
  return out.empty() ? "." : out;
}

bool isInside(const fs::path& root, const fs::path& path) {
  auto r = root.begin(), p = path.begin();
  for (; r != root.end(); ++r, ++p) {
    // A trailing separator shows up as an empty last element of `root`.
    if (r->empty() && std::next(r) == root.end()) return true;
    // Whole elements are compared, so "/s/ab" is not inside "/s/a" although the text begins alike.
    if (p == path.end() || *r != *p) return false;
  }
  return true;
}

std::expected<fs::path, api::ToolError> resolveInside(const fs::path& root, std::string_view relPath,
                                                      Follow follow) {
  if (relPath.empty()) return std::unexpected(invalidPath("empty path"));
  if (relPath.find('\0') != std::string_view::npos) {
    return std::unexpected(invalidPath("path contains a NUL byte"));
  }
  if (relPath.front() == '/') {
    return std::unexpected(invalidPath(fmt::format("absolute path {} is not allowed", relPath)));
  }
  const std::string cleaned = cleanSlashPath(relPath);
  // After cleaning, ".." can only stand in front: "a/../b" is now "b" and passes, "a/../../b" is
  // "../b" and is refused.
  if (cleaned == ".." || cleaned.starts_with("../")) {
    return std::unexpected(invalidPath(fmt::format("path {} escapes the space", relPath)));
  }
  const fs::path joined = cleaned == "." ? root : root / cleaned;
  // The root has no entry of its own to keep apart, so it is resolved whole in either mode.
  const bool keepLast = follow == Follow::parentOnly && joined != root;
  auto resolved = resolveLinks(keepLast ? joined.parent_path() : joined);
  if (!resolved)
    return std::unexpected(invalidPath(fmt::format("cannot resolve {}: {}", relPath, resolved.error())));
  // Put back unresolved, so the caller gets the path of the link and not of its target.
  if (keepLast) *resolved /= joined.filename();
  // `root` is compared as given, which is why it must be canonical: a link within it would make
  // resolved paths fail to match.
  if (!isInside(root, *resolved)) {
    return std::unexpected(
        invalidPath(fmt::format("path {} leads outside the space through a symbolic link", relPath)));
  }
  return *resolved;
}

std::string relativeSlash(const fs::path& root, const fs::path& path) {
  // Purely lexical, so a link keeps its own name instead of its target's.
  std::string rel = path.lexically_relative(root).generic_string();
  return rel.empty() ? "." : rel;
}

}  // namespace dev::files
