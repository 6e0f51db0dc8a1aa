// What the Windows code of every module shares: UTF-8 to UTF-16 and back, and the system's
// wording of a Windows error code. Included only by Windows code: *_windows.cpp files, and wmain.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace vx::win32 {

// UTF-16 for the system's wide interfaces, and back; ill-formed input becomes U+FFFD.
std::wstring toUtf16(std::string_view text);
std::string fromUtf16(std::wstring_view text);

// The system's message for error `code` (a GetLastError value), without its trailing line end.
std::string errorText(unsigned long code);

// "<op> <path>: <cause>" for a call on `path` that failed with GetLastError() `code`, as
// osError gives for an errno.
Error systemError(std::string_view op, std::string_view path, unsigned long code);

}  // namespace vx::win32
