// Paths in UTF-16, folder creation and whole-file reads on Windows, through the wide interfaces.
#include "base/fs.h"

#include <windows.h>

#include <cerrno>
#include <vector>

#include <sys/stat.h>

#include "base/win32.h"

namespace vx {

namespace fs = std::filesystem;

namespace {

bool isMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Only a file on disk is read whole: a pipe, the console or a device may block or never end.
Status requireRegularFile(HANDLE file, const std::string& path) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file, &info) || ::GetFileType(file) != FILE_TYPE_DISK) {
    return fail("read " + path + ": not a regular file");
  }
  // A folder is reported as reading it would be elsewhere.
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return std::unexpected(osError("read", path, EISDIR));
  return {};
}

}  // namespace

// Through the system's converter, as every other UTF-16 text: the C++ library's own would throw
// on a lone surrogate, which an NTFS name may hold.
fs::path pathFromUtf8(std::string_view text) { return fs::path(win32::toUtf16(text)); }

std::string utf8FromPath(const fs::path& path) { return win32::fromUtf16(path.native()); }

std::optional<mode_t> fileMode(const std::string& path) {
  struct _stat64 st {};
  if (::_wstat64(pathFromUtf8(path).c_str(), &st) != 0) return std::nullopt;
  return st.st_mode;
}

// The folders inherit their permissions from the folder they are made in: `mode` has no
// counterpart here.
Status mkdirAll(const std::string& path, mode_t) {
  // Longer than Windows takes even with long paths on: refused before anything is made.
  constexpr size_t kPathLimit = 32767;
  const fs::path whole = pathFromUtf8(path);
  // Names no folder, as POSIX's mkdir says; the walk below would take it as made.
  if (whole.empty()) return std::unexpected(osError("mkdir", path, ENOENT));
  if (whole.native().size() >= kPathLimit) return fail("mkdir " + path + ": File name too long");
  // The folders to make, deepest first, as lengths of `whole` (each parent is a prefix of it), so
  // an error names the folder in the way as `path` spells it and memory grows with the path alone.
  std::vector<size_t> missing;
  for (fs::path p = whole; !p.empty(); p = p.parent_path()) {
    const DWORD attributes = ::GetFileAttributesW(p.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      if (attributes & FILE_ATTRIBUTE_DIRECTORY) break;
      return std::unexpected(osError("mkdir", utf8FromPath(p), ENOTDIR));
    }
    missing.push_back(p.native().size());
    if (p == p.root_path() || p.parent_path() == p) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    const std::wstring folder = whole.native().substr(0, *it);
    if (::CreateDirectoryW(folder.c_str(), nullptr)) continue;
    const DWORD error = ::GetLastError();
    // Made by someone else in the meantime, or the same folder spelt with a trailing separator.
    if (error == ERROR_ALREADY_EXISTS && isDirectory(win32::fromUtf16(folder))) continue;
    return std::unexpected(win32::systemError("mkdir", win32::fromUtf16(folder), error));
  }
  return {};
}

Result<std::optional<std::string>> readFileIfExists(const std::string& path) {
  // Backup semantics let a folder be opened, so that it is told apart from a file it cannot open.
  HANDLE file = ::CreateFileW(pathFromUtf8(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (isMissing(error)) return std::nullopt;
    return std::unexpected(win32::systemError("open", path, error));
  }
  if (Status regular = requireRegularFile(file, path); !regular) {
    ::CloseHandle(file);
    return std::unexpected(regular.error());
  }
  std::string content;
  char buf[65536];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(file, buf, sizeof buf, &n, nullptr)) {
      const DWORD error = ::GetLastError();
      ::CloseHandle(file);
      return std::unexpected(win32::systemError("read", path, error));
    }
    if (n == 0) break;
    content.append(buf, n);
  }
  ::CloseHandle(file);
  return content;
}

}  // namespace vx
