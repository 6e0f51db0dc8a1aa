// Terminal detection on POSIX systems.
#include <unistd.h>

#include "render/terminal.h"

namespace vx::render {

bool isTerminal(int fd) { return ::isatty(fd) == 1; }

}  // namespace vx::render
