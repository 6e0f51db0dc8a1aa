// Whether a stream is a terminal that draws terminal-only output (the transfer progress line).
#pragma once

namespace vx::render {

// True when descriptor `fd` is a terminal that takes the progress line's control sequences. On
// Windows that is a console (not the null device, which the C runtime calls a terminal too) whose
// escape-sequence handling could be turned on.
bool isTerminal(int fd);

}  // namespace vx::render
