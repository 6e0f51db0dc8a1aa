// The process exit request: "end the process with status N" from anywhere below main.
#pragma once

#include <string_view>

namespace vx {

// Thrown by exitProcess() and caught only in main(), so every destructor runs and tests see
// the status. Not derived from std::exception, so a `catch (const std::exception&)` elsewhere
// cannot swallow it by mistake.
struct ExitRequest {
  int status;
};

// The statuses vx gives of its own accord, numbered from 0 without gaps.
enum class ExitStatus : int {
  Ok = 0,       // success, help, version, every --json pass-through
  Failed = 1,   // a tool result whose success is not true; an action held back or refused
  Network = 2,  // a request that cannot be built or sent; the flag conflict of write patch
  Usage = 3,    // missing task, space or credentials, and every error that reaches the parser
};

// What `status` means, as the manual page says it. A switch, so that a status added without its
// meaning draws a warning.
constexpr std::string_view exitStatusMeaning(ExitStatus status) {
  switch (status) {
    case ExitStatus::Ok:
      return "The command finished; also help, --version and every --json answer.";
    case ExitStatus::Failed:
      return "The service reported a failure, or the command stopped short: a web-visible write or patch "
             "without --yes, an upload or delete preview, unreadable standard input.";
    case ExitStatus::Network:
      return "A request could not be built or sent (error [NETWORK]), or write patch was given conflicting "
             "flags.";
    case ExitStatus::Usage:
      return "A missing task identifier, space root or credentials, a missing required flag of exec, or any "
             "other command-line error.";
  }
  return {};  // not a status of ours
}

// What the manual page says of the codes exitProcessWithCode() passes on.
inline constexpr std::string_view kPassedOnStatusMeaning =
    "exec cmd and exec code end with the remote run's exit code when it is not 0.";

// Ends the process with `status` once the stack has unwound to main. Never returns.
[[noreturn]] inline void exitProcess(ExitStatus status) { throw ExitRequest{static_cast<int>(status)}; }

// The same with a status that comes from elsewhere: a remote run's exit code, a signal's status.
[[noreturn]] inline void exitProcessWithCode(int code) { throw ExitRequest{code}; }

}  // namespace vx
