// The process exit request: "end the process with status N" from anywhere below main.
#pragma once

namespace vx {

// Thrown by exitProcess() and caught only in main(), so every destructor runs and tests see
// the status. Not derived from std::exception, so a `catch (const std::exception&)` elsewhere
// cannot swallow it by mistake.
struct ExitRequest {
  int status;
};

// Ends the process with `status` once the stack has unwound to main. Never returns.
[[noreturn]] inline void exitProcess(int status) { throw ExitRequest{status}; }

}  // namespace vx
