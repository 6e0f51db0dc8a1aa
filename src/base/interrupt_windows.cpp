// Catching Ctrl-C, Ctrl-Break and the console's closing with a console control handler.
#include "base/interrupt.h"

#include <windows.h>

#include <atomic>
#include <csignal>

namespace vx {

namespace {

// Set from the thread the system starts for each console event.
std::atomic<int> caughtSignal = 0;

// Every event stands for SIGINT, so the statuses are those of an interrupt elsewhere (130).
// A Ctrl-C the program was started ignoring never reaches a handler, so it stays ignored.
BOOL WINAPI recordEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT: {
      int none = 0;
      caughtSignal.compare_exchange_strong(none, SIGINT);
      // The system ends the process once the handler of a closing console returns; waiting
      // gives the transfer the few seconds it is allowed to stop and report. Ending the
      // process ends this thread too.
      if (event == CTRL_CLOSE_EVENT) ::Sleep(INFINITE);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

InterruptCatcher::InterruptCatcher() {
  caughtSignal = 0;
  ::SetConsoleCtrlHandler(recordEvent, TRUE);
}

InterruptCatcher::~InterruptCatcher() { ::SetConsoleCtrlHandler(recordEvent, FALSE); }

int InterruptCatcher::caught() const { return caughtSignal; }

}  // namespace vx
