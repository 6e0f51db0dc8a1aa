// Reading the process environment on Windows.
#include "base/env.h"

#include <cstdlib>

#include "base/win32.h"

namespace vx {

// The C runtime's wide copy of the environment, which _wputenv keeps in step: getenv's narrow
// copy is in the ANSI code page, which cannot hold every name a user folder may have.
std::string getEnv(const char* name) {
  const wchar_t* v = ::_wgetenv(win32::toUtf16(name).c_str());
  return v ? win32::fromUtf16(v) : std::string();
}

}  // namespace vx
