// The account's profile folder on Windows.
#include "base/home_account.h"

#include <windows.h>

// After windows.h, which it needs.
#include <userenv.h>

#include "base/win32.h"

namespace vx {

std::string accountHome() {
  // Asked for its size first: a profile folder may be longer than MAX_PATH.
  DWORD size = 0;
  ::GetUserProfileDirectoryW(::GetCurrentProcessToken(), nullptr, &size);
  if (size == 0) return {};
  std::wstring folder(size, L'\0');
  if (!::GetUserProfileDirectoryW(::GetCurrentProcessToken(), folder.data(), &size)) return {};
  folder.resize(wcsnlen(folder.c_str(), folder.size()));
  return win32::fromUtf16(folder);
}

}  // namespace vx
