// Ctrl-C and Ctrl-Break on Windows count as SIGINT, so an interrupted transfer ends with 130.
#ifdef _WIN32

#include <windows.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <gtest/gtest.h>

#include "base/interrupt.h"

namespace vx {
namespace {

TEST(InterruptCatcherWindows, CtrlBreakIsCaughtAsSigint) {
  // The test may run without a console of its own; an event needs one to travel through.
  ::AllocConsole();
  InterruptCatcher catcher;
  EXPECT_EQ(catcher.caught(), 0);
  // Ctrl-Break, since a process may have been started with Ctrl-C ignored.
  if (!::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0)) {
    GTEST_SKIP() << "no console to carry the event (wine started without a terminal)";
  }
  // The handler runs on a thread of the system's.
  for (int i = 0; i < 500 && catcher.caught() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(catcher.caught(), SIGINT);
  EXPECT_EQ(statusForSignal(catcher.caught()), 130);
}

}  // namespace
}  // namespace vx

#endif  // _WIN32
