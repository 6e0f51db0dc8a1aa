// Catching SIGINT and SIGTERM with sigaction.
#include "base/interrupt.h"

#include <csignal>

namespace vx {

namespace {

volatile std::sig_atomic_t caughtSignal = 0;
struct sigaction previousInt, previousTerm;

extern "C" void recordSignal(int signal) {
  if (caughtSignal == 0) caughtSignal = signal;
}

// A signal ignored when the program started (a background job, nohup) stays ignored.
void catchUnlessIgnored(int signal, const struct sigaction& action, struct sigaction& previous) {
  ::sigaction(signal, nullptr, &previous);
  if (previous.sa_handler != SIG_IGN) ::sigaction(signal, &action, nullptr);
}

}  // namespace

InterruptCatcher::InterruptCatcher() {
  caughtSignal = 0;
  struct sigaction action = {};
  action.sa_handler = recordSignal;
  sigemptyset(&action.sa_mask);
  catchUnlessIgnored(SIGINT, action, previousInt);
  catchUnlessIgnored(SIGTERM, action, previousTerm);
}

InterruptCatcher::~InterruptCatcher() {
  ::sigaction(SIGINT, &previousInt, nullptr);
  ::sigaction(SIGTERM, &previousTerm, nullptr);
}

int InterruptCatcher::caught() const { return caughtSignal; }

}  // namespace vx
