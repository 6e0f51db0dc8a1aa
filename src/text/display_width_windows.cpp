// The console's facts on Windows: its output code page and whether Windows Terminal draws it.
#include "text/display_width.h"

#include <cstdlib>

#include <windows.h>

namespace vx::text {

ConsoleFacts currentConsole() {
  // Only presence counts; the variable's value is a session id.
  return ConsoleFacts{GetConsoleOutputCP(), _wgetenv(L"WT_SESSION") != nullptr};
}

}  // namespace vx::text
