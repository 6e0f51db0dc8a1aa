#include "base/env.h"

#include <cstdlib>

#include "base/win32.h"

namespace vx {

// The wide environment, since the narrow one is in the console's code page, not UTF-8.
std::string getEnv(const char* name) {
  const wchar_t* v = ::_wgetenv(win32::toUtf16(name).c_str());
  return v ? win32::fromUtf16(v) : std::string();
}

}  // namespace vx
