// Expansion of local files and folders on Windows: arguments made absolute by the system, which
// takes "\" and "/" alike, and folders read with FindFirstFileExW, which names each entry's kind
// and size as it lists it. The space path is "/"-joined whatever the local separator.
#include <algorithm>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <windows.h>

#include <fmt/format.h>

#include "base/win32.h"
#include "localfs/collect.h"
#include "localfs/collect_platform.h"
#include "localfs/collect_windows.h"

namespace vx::localfs {

namespace {

struct Entry {
  std::string name;
  bool isDir = false;
  bool isLink = false;  // a reparse point: a symbolic link, a junction, or a file the system stands in for
  int64_t size = 0;
};

std::string childPath(const std::string& dir, std::string_view name) {
  std::string path = dir;
  if (path.back() != '\\') path += '\\';
  path += name;
  return path;
}

// Lists `path`, its entries in ascending byte order of their UTF-8 names. A link or junction
// below a folder argument is an entry of its own, never a folder to enter, so a walk never leaves
// the tree it started in. Errors: "open <path>: <cause>", "readdirent <path>: <cause>".
Result<std::vector<Entry>> listFolder(const std::string& path) {
  const std::wstring pattern = win32::toUtf16(childPath(path, "*"));
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                 FIND_FIRST_EX_LARGE_FETCH);
  std::vector<Entry> entries;
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD err = GetLastError();
    // A drive's root lists no "." or "..": when it is empty there is nothing at all to find.
    if (err == ERROR_FILE_NOT_FOUND) return entries;
    return std::unexpected(win32::systemError("open", path, err));
  }
  do {
    const std::wstring_view name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    const DWORD attributes = found.dwFileAttributes;
    const bool isDir =
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
    const int64_t size = (static_cast<int64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    const bool isLink = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    entries.push_back(Entry{win32::fromUtf16(name), isDir, isLink, isDir ? 0 : size});
  } while (FindNextFileW(find, &found));
  const DWORD err = GetLastError();
  FindClose(find);
  if (err != ERROR_NO_MORE_FILES) return std::unexpected(win32::systemError("readdirent", path, err));
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return entries;
}

struct FileStatus {
  bool isDir = false;
  int64_t size = 0;
  std::wstring finalPath;  // only when asked for: "\\?\C:\..." with every link resolved
};

// The path the system resolves the open `file` to. Empty when it cannot say.
std::wstring finalPathOf(HANDLE file) {
  std::wstring path(MAX_PATH, L'\0');
  DWORD n = GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()), 0);
  if (n >= path.size()) {
    path.resize(n);
    n = GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()), 0);
  }
  if (n == 0 || n >= path.size()) return {};
  path.resize(n);
  return path;
}

// Kind and size of what `path` names, links followed, and with `wantFinalPath` where it lies.
// Fails with the GetLastError code.
std::expected<FileStatus, DWORD> statFollowing(const std::string& path, bool wantFinalPath) {
  HANDLE file = CreateFileW(win32::toUtf16(path).c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::unexpected(GetLastError());
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = GetFileInformationByHandle(file, &info);
  const DWORD err = GetLastError();
  std::wstring finalPath = ok && wantFinalPath ? finalPathOf(file) : std::wstring();
  CloseHandle(file);
  if (!ok) return std::unexpected(err);
  const bool isDir = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return FileStatus{isDir, (static_cast<int64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
                    std::move(finalPath)};
}

// Whether the resolved `path` lies within the resolved folder `root` or is that folder, names
// compared as the file system does, without case. Nothing lies within an empty root.
bool liesWithin(std::wstring_view path, std::wstring_view root) {
  if (root.empty() || path.size() < root.size()) return false;
  if (CompareStringOrdinal(path.data(), static_cast<int>(root.size()), root.data(),
                           static_cast<int>(root.size()), TRUE) != CSTR_EQUAL) {
    return false;
  }
  return path.size() == root.size() || root.back() == L'\\' || path[root.size()] == L'\\';
}

// One walk below a folder argument; appends to the plan of the whole collection.
class Walker {
 public:
  // `arg` as typed, `absPath` the folder it names.
  Walker(Plan& plan, std::string spacePrefix, const std::string& arg, const std::string& absPath)
      : plan_(plan), spacePrefix_(std::move(spacePrefix)), arg_(arg), absPath_(absPath) {}

  // Visits `entries` of the folder at `dirPath`, `rel` below the argument, depth first. The
  // error is the cause alone; the caller names the argument.
  Status visit(std::vector<Entry> entries, const std::string& dirPath, const std::string& rel) {
    for (Entry& entry : entries) {
      std::string path = childPath(dirPath, entry.name);
      if (entry.isDir) {
        // A folder that cannot be listed fails the walk even when its name would prune it.
        auto child = listFolder(path);
        if (!child) return std::unexpected(child.error());
        if (isSkipped(entry.name)) continue;
        const std::string childRel = rel.empty() ? entry.name : rel + '/' + entry.name;
        if (auto walked = visit(std::move(*child), path, childRel); !walked) return walked;
        continue;
      }
      if (isSkipped(entry.name)) {
        ++plan_.skipped;
        continue;
      }
      if (entry.isLink) {
        const LinkTarget target = resolveLink(path);
        addWalkedLink(plan_, spacePrefix_, scratch_, rel, entry.name, std::move(path), target, arg_);
        continue;
      }
      addWalkedFile(plan_, spacePrefix_, scratch_, rel, entry.name, std::move(path), entry.size);
    }
    return {};
  }

 private:
  // Where the link at `path` leads, and whether that lies inside the walked folder.
  LinkTarget resolveLink(const std::string& path) {
    auto st = statFollowing(path, true);
    if (!st) return LinkTarget{win32::errorText(st.error())};
    return LinkTarget{"", liesWithin(st->finalPath, root()), st->isDir, st->size};
  }

  // The walked folder with its own links resolved, found at the first link met: most walks meet
  // none. Empty when it cannot be resolved, so that no link counts as inside.
  const std::wstring& root() {
    if (!root_) {
      auto st = statFollowing(absPath_, true);
      root_ = st ? std::move(st->finalPath) : std::wstring();
    }
    return *root_;
  }

  Plan& plan_;
  std::string scratch_;
  std::string spacePrefix_;
  const std::string& arg_;
  const std::string& absPath_;
  std::optional<std::wstring> root_;
};

Status collectOne(const std::string& arg, const std::string& destDir, Plan& plan) {
  auto absPath = absoluteClean(arg);
  if (!absPath) return std::unexpected(wrapError(fmt::format("invalid path {}", arg), absPath.error()));
  auto st = statFollowing(*absPath, false);
  if (!st) {
    return std::unexpected(
        wrapError(fmt::format("cannot access {}", arg), win32::systemError("stat", *absPath, st.error())));
  }
  const std::string name(lastElement(*absPath));
  if (st->isDir) {
    // A folder argument that is a link stands for the folder it points to; below it, no link
    // is followed.
    Status walked = [&]() -> Status {
      auto entries = listFolder(*absPath);
      if (!entries) return std::unexpected(entries.error());
      Walker walker(plan, joinSpacePath(destDir, {name}), arg, *absPath);
      return walker.visit(std::move(*entries), *absPath, "");
    }();
    if (!walked) return std::unexpected(wrapError(fmt::format("walk {}", arg), walked.error()));
    return {};
  }
  if (isSkipped(name)) {
    ++plan.skipped;
    return {};
  }
  plan.files.push_back(File{*absPath, joinSpacePath(destDir, {name}), st->size});
  return {};
}

}  // namespace

// How much of the absolute `path` is its root: "C:\", or "\\server\share\" of a share.
namespace {

size_t rootLength(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':') return path.size() >= 3 && path[2] == '\\' ? 3 : 2;
  if (!path.starts_with("\\\\")) return 0;
  const size_t server = path.find('\\', 2);
  if (server == std::string_view::npos) return path.size();
  const size_t share = path.find('\\', server + 1);
  return share == std::string_view::npos ? path.size() : share + 1;
}

}  // namespace

// `arg` made absolute against the current folder (of its drive) and cleaned, links not resolved;
// separators become "\" and trailing ones go, except a root's.
Result<std::string> absoluteClean(const std::string& arg) {
  // An empty argument names the current folder, as it does on POSIX systems.
  const std::wstring wide = win32::toUtf16(arg.empty() ? "." : arg);
  std::wstring full(MAX_PATH, L'\0');
  DWORD n = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (n >= full.size()) {
    full.resize(n);
    n = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  }
  if (n == 0 || n >= full.size()) return std::unexpected(Error{win32::errorText(GetLastError())});
  full.resize(n);
  std::string path = win32::fromUtf16(full);
  const size_t root = rootLength(path);
  while (path.size() > root && path.back() == '\\') path.pop_back();
  return path;
}

// The last element of the absolute `path`; empty for a drive or share root, which names no folder
// of its own.
std::string_view lastElement(std::string_view path) {
  const size_t root = rootLength(path);
  if (path.size() <= root) return {};
  return path.substr(std::max(root, path.rfind('\\') + 1));
}

Status collectInto(Plan& plan, const std::vector<std::string>& paths, const std::string& destDir) {
  for (const std::string& arg : paths) {
    if (auto collected = collectOne(arg, destDir, plan); !collected) return collected;
  }
  return {};
}

}  // namespace vx::localfs
