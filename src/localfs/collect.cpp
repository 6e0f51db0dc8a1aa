// Expansion of local files and folders into an upload plan: what every platform shares.
#include "localfs/collect.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "localfs/collect_platform.h"

namespace vx::localfs {

namespace {

// Entry names that are never collected. Those beginning with a dot are caught by the dot rule
// as well; they stay listed so the table reads as the full list of tool and build folders.
constexpr std::array<std::string_view, 27> skipPatterns = {
    ".git",        ".svn",   ".hg",    ".idea",   ".vscode", ".DS_Store",     "node_modules",
    "__pycache__", ".venv",  "venv",   "env",     ".tox",    ".pytest_cache", ".mypy_cache",
    ".ruff_cache", "vendor", "target", "build",   ".gradle", "bin",           "obj",
    "dist",        ".next",  ".nuxt",  ".output", "out",     "coverage"};

// Appends one element to a space path: backslashes become slashes, slashes at both ends go,
// and an element left empty or "." adds nothing. Splitting the cleaned element at "/" and
// joining the pieces with "/" would give it back unchanged, so it is appended whole.
void appendSpaceElement(std::string& out, std::string_view elem) {
  while (!elem.empty() && (elem.front() == '/' || elem.front() == '\\')) elem.remove_prefix(1);
  while (!elem.empty() && (elem.back() == '/' || elem.back() == '\\')) elem.remove_suffix(1);
  if (elem.empty() || elem == ".") return;
  if (!out.empty()) out += '/';
  const size_t start = out.size();
  out += elem;
  std::replace(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), '\\', '/');
}

// The space path of the entry `name` found at `rel` below a folder argument whose space path is
// `spacePrefix`.
std::string walkedSpacePath(const std::string& spacePrefix, std::string& scratch, const std::string& rel,
                            const std::string& name) {
  // The relative path as one element, built in a reused buffer to spare an allocation.
  scratch.assign(rel);
  if (!rel.empty()) scratch += '/';
  scratch += name;
  std::string relPath;
  relPath.reserve(spacePrefix.size() + 1 + scratch.size());
  relPath = spacePrefix;
  appendSpaceElement(relPath, scratch);
  return relPath;
}

// Why a link is not sent, or empty when it is.
std::string linkSkipReason(const LinkTarget& target, const std::string& folderArg) {
  if (!target.cause.empty()) return "link that cannot be followed: " + target.cause;
  if (!target.inside)
    return fmt::format("link to a {} outside {}", target.isDir ? "folder" : "file", folderArg);
  // A walk enters folders, never links: a folder reached twice would be sent twice, or forever.
  if (target.isDir) return "link to a folder";
  return "";
}

}  // namespace

void addWalkedFile(Plan& plan, const std::string& spacePrefix, std::string& scratch, const std::string& rel,
                   const std::string& name, std::string path, int64_t size) {
  plan.files.push_back(File{std::move(path), walkedSpacePath(spacePrefix, scratch, rel, name), size});
}

void addWalkedLink(Plan& plan, const std::string& spacePrefix, std::string& scratch, const std::string& rel,
                   const std::string& name, std::string path, const LinkTarget& target,
                   const std::string& folderArg) {
  std::string reason = linkSkipReason(target, folderArg);
  if (reason.empty()) {
    addWalkedFile(plan, spacePrefix, scratch, rel, name, std::move(path), target.size);
    return;
  }
  ++plan.skipped;
  plan.explained.push_back(SkippedEntry{walkedSpacePath(spacePrefix, scratch, rel, name), std::move(reason)});
}

bool isSkipped(const std::string& name) {
  if (!name.empty() && name.front() == '.') return true;
  return std::find(skipPatterns.begin(), skipPatterns.end(), name) != skipPatterns.end();
}

std::string joinSpacePath(const std::string& destDir, const std::vector<std::string>& elems) {
  std::string out;
  appendSpaceElement(out, destDir);
  for (const std::string& elem : elems) appendSpaceElement(out, elem);
  return out;
}

Result<Plan> Collect(const std::vector<std::string>& paths, const std::string& destDir) {
  Plan plan;
  if (auto collected = collectInto(plan, paths, destDir); !collected)
    return std::unexpected(collected.error());
  return plan;
}

}  // namespace vx::localfs
