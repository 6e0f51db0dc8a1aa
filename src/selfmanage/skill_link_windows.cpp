// Directory links of the skill link on Windows.
#include <windows.h>

#include "base/fs.h"
#include "base/win32.h"
#include "base/win32_junction.h"
#include "selfmanage/skill_link_platform.h"

namespace vx::selfmanage {

namespace {

// True when the junction at `path` leads to `folder`: the same path once both are absolute and
// clean, letter case aside, as the file system takes it.
bool isJunctionTo(const std::string& path, const std::string& folder) {
  const std::optional<std::string> target = win32::junctionTarget(path);
  auto wanted = absPath(folder);
  if (!target || !wanted) return false;
  const std::wstring a = win32::toUtf16(cleanPath(*target)), b = win32::toUtf16(*wanted);
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                              TRUE) == CSTR_EQUAL;
}

}  // namespace

bool isAbsent(const std::string& path) {
  if (GetFileAttributesW(win32::toUtf16(path).c_str()) != INVALID_FILE_ATTRIBUTES) return false;
  const DWORD err = GetLastError();
  return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND;
}

EntryKind entryKind(const std::string& path, const std::string& skillFolder) {
  // The entry's own reparse tag: a symbolic link counts as one, and a junction only when it is
  // ours; any other reparse point (another tool's junction, a cloud file) is left alone.
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(win32::toUtf16(path).c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return EntryKind::Nothing;
  FindClose(find);
  if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return EntryKind::Other;
  if (found.dwReserved0 == IO_REPARSE_TAG_SYMLINK) return EntryKind::Link;
  if (found.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT && isJunctionTo(path, skillFolder))
    return EntryKind::Link;
  return EntryKind::Other;
}

Status removeLink(const std::string& path) {
  const std::wstring wide = win32::toUtf16(path);
  // A directory link goes as an empty folder does; a file link as a file.
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  const bool removed = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                           ? RemoveDirectoryW(wide.c_str())
                           : DeleteFileW(wide.c_str());
  if (!removed) return std::unexpected(win32::systemError("remove", path, GetLastError()));
  return {};
}

Status makeDirectoryLink(const std::string& target, const std::string& linkPath) {
  const std::wstring wideLink = win32::toUtf16(linkPath), wideTarget = win32::toUtf16(target);
  // Developer mode lets an ordinary user make links, but only when asked for it; systems older
  // than that refuse the flag itself.
  DWORD flags = SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  bool made = CreateSymbolicLinkW(wideLink.c_str(), wideTarget.c_str(), flags);
  DWORD err = made ? ERROR_SUCCESS : GetLastError();
  if (err == ERROR_INVALID_PARAMETER) {
    made = CreateSymbolicLinkW(wideLink.c_str(), wideTarget.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY);
    err = made ? ERROR_SUCCESS : GetLastError();
  }
  // Some systems (Wine among them) answer success without making anything: a link reported but
  // not there is a link not made.
  if (made && entryKind(linkPath, target) != EntryKind::Link) err = ERROR_NOT_SUPPORTED;
  if (err == ERROR_SUCCESS) return {};
  // An ordinary user may not make symbolic links, but may make a junction: npm and pnpm link
  // package folders so too.
  if (err == ERROR_PRIVILEGE_NOT_HELD) return win32::makeJunction(target, linkPath);
  return std::unexpected(win32::systemError("symlink", target + " " + linkPath, err));
}

}  // namespace vx::selfmanage
