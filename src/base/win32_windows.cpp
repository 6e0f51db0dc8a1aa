/*
 * Converts text between UTF-8 and the UTF-16 of the wide interfaces, and turns error codes into
 * messages. Each conversion asks the system twice, first for the size and then to fill a string of
 * that size. systemError puts its context before the text from errorText.
 */
#include "base/win32.h"

#include <windows.h>

namespace vx::win32 {

std::wstring toUtf16(std::string_view text) {
  // The system call fails on a length of zero, so empty text returns early.
  if (text.empty()) return {};
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::string fromUtf16(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
  std::string narrow(static_cast<size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), size, nullptr,
                        nullptr);
  return narrow;
}

std::string errorText(unsigned long code) {
  wchar_t* buffer = nullptr;
  // The system allocates the buffer, hence LocalFree below; inserts such as %1 stay as they are,
  // since no arguments are passed.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (length == 0) return "Windows error " + std::to_string(code);
  std::wstring text(buffer, length);
  ::LocalFree(buffer);
  // The full stop goes too: "Access is denied.\r\n" becomes "Access is denied".
  while (!text.empty() &&
         (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' || text.back() == L'.')) {
    text.pop_back();
  }
  return fromUtf16(text);
}

Error systemError(std::string_view op, std::string_view path, unsigned long code) {
  std::string context(op);
  context += ' ';
  context += path;
  return wrapError(context, Error{errorText(code)});
}

}  // namespace vx::win32
