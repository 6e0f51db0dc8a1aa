// Terminal detection on Windows: a console, with escape sequences turned on for the progress
// line's erase.
#include <io.h>
#include <windows.h>

#include "render/terminal.h"

namespace vx::render {

bool isTerminal(int fd) {
  // _isatty alone also says yes for NUL and other character devices.
  if (!_isatty(fd)) return false;
  HANDLE console = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  DWORD mode = 0;
  if (console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode)) return false;
  if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) return true;
  // Consoles older than Windows 10 refuse the mode: they would print the sequences as text.
  return SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

}  // namespace vx::render
