// The credentials folder and file removal on Windows. Folders inherit the ACL of the user's
// profile they are made in, which already keeps other users out; the file itself gets a
// protected owner-only ACL when it is written.
#include <windows.h>

#include "base/fs.h"
#include "base/win32.h"
#include "config/credentials_platform.h"

namespace vx::config {

Status createPrivateFolder(const std::string& dir) { return mkdirAll(dir, 0700); }

Result<bool> removeIfPresent(const std::string& path) {
  if (DeleteFileW(win32::toUtf16(path).c_str())) return true;
  const DWORD err = GetLastError();
  if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) return false;
  return std::unexpected(win32::systemError("remove", path, err));
}

}  // namespace vx::config
