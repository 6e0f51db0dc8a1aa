// The running program's names and link resolution on Windows.
#include <memory>
#include <string_view>
#include <vector>

#include <windows.h>

#include <shellapi.h>

#include "base/win32.h"
#include "selfmanage/purge_platform.h"

namespace vx::selfmanage {

std::string invokedName() {
  int count = 0;
  std::unique_ptr<LPWSTR, decltype(&LocalFree)> words(CommandLineToArgvW(GetCommandLineW(), &count),
                                                      &LocalFree);
  if (!words || count < 1) return "";
  return win32::fromUtf16(words.get()[0]);
}

std::string executablePath() {
  // The path may be longer than MAX_PATH; grow until it fits.
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return "";
    if (n < buffer.size()) return win32::fromUtf16(std::wstring_view(buffer.data(), n));
    buffer.resize(buffer.size() * 2);
  }
}

namespace {

// `path` opened for its status alone, links followed, a folder as well as a file.
HANDLE openForQuery(const std::string& path) {
  return CreateFileW(win32::toUtf16(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

std::optional<std::string> resolveLinks(const std::string& path) {
  HANDLE file = openForQuery(path);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::wstring resolved(MAX_PATH, L'\0');
  DWORD n = GetFinalPathNameByHandleW(file, resolved.data(), static_cast<DWORD>(resolved.size()), 0);
  if (n >= resolved.size()) {
    resolved.resize(n);
    n = GetFinalPathNameByHandleW(file, resolved.data(), static_cast<DWORD>(resolved.size()), 0);
  }
  CloseHandle(file);
  if (n == 0 || n >= resolved.size()) return std::nullopt;
  resolved.resize(n);
  // The system answers in its long form; the paths vx compares are written without it.
  constexpr std::wstring_view kUncPrefix = L"\\\\?\\UNC\\", kLongPrefix = L"\\\\?\\";
  if (resolved.starts_with(kUncPrefix))
    return "\\\\" + win32::fromUtf16(std::wstring_view(resolved).substr(kUncPrefix.size()));
  if (resolved.starts_with(kLongPrefix))
    return win32::fromUtf16(std::wstring_view(resolved).substr(kLongPrefix.size()));
  return win32::fromUtf16(resolved);
}

bool pathExists(const std::string& path) {
  // Links followed, as a status query does: a link to nothing does not exist.
  HANDLE file = openForQuery(path);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

}  // namespace vx::selfmanage
