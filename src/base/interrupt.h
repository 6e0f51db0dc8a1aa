// Ctrl-C and SIGTERM while a long transfer runs: caught rather than fatal, so the transfer can
// stop where it is and say how far it got.
#pragma once

namespace vx {

// Catches SIGINT and SIGTERM from construction to destruction, then puts the previous handlers
// back; a signal the program was started ignoring stays ignored. On Windows, Ctrl-C, Ctrl-Break
// and the closing of the console are caught instead, each as SIGINT. Only one may exist at a time.
class InterruptCatcher {
 public:
  InterruptCatcher();
  ~InterruptCatcher();
  InterruptCatcher(const InterruptCatcher&) = delete;
  InterruptCatcher& operator=(const InterruptCatcher&) = delete;

  // The signal caught so far (the first one), or 0.
  int caught() const;
};

// The exit status of a program ended by `signal`, as shells report it: 128 + the number.
inline int statusForSignal(int signal) { return 128 + signal; }

}  // namespace vx
