// The process exit request: "end the process with status N" from anywhere below main.
#pragma once

namespace vx {

// Thrown by exitProcess() and caught only in main(), so every destructor runs and tests see
// the status. Not derived from std::exception, so a `catch (const std::exception&)` elsewhere
// cannot swallow it by mistake.
struct ExitRequest {
  int status;
};

// The statuses vx gives of its own accord.
enum class ExitStatus : int {
  Ok = 0,       // success, help, version, every --json pass-through
  Failed = 1,   // a tool result whose success is not true; an action held back or refused
  Network = 2,  // a request that cannot be built or sent; the flag conflict of write patch
  Usage = 3,    // missing task, space or credentials, and every error that reaches the parser
};

// Ends the process with `status` once the stack has unwound to main. Never returns.
[[noreturn]] inline void exitProcess(ExitStatus status) { throw ExitRequest{static_cast<int>(status)}; }

// The same with a status that comes from elsewhere: a remote run's exit code, a signal's status.
[[noreturn]] inline void exitProcessWithCode(int code) { throw ExitRequest{code}; }

}  // namespace vx
