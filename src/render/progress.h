// The one-line transfer indicator of a large request body sent from a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "base/writer.h"

namespace vx::render {

// Draws "Sending  42% (<sent> of <total>, <rate>/s, <time> left)" on one line, redrawn in place,
// and once the whole body is out "Sent <total>; waiting for the service..." until the answer. The
// cursor is put back at the line's start after each draw, so text that follows without an erase
// (the client's own network error, which is longer) overwrites the line instead of running on.
class TransferProgress {
 public:
  using Clock = std::chrono::steady_clock;

  // Draws on `w`. With `eraseWhenSent` the line is cleared as soon as the whole body is out, for
  // when the client itself prints the answer (pass-through), which a later erase would wipe.
  // `now` gives the time (tests pass their own).
  TransferProgress(Writer& w, bool eraseWhenSent, std::function<Clock::time_point()> now = Clock::now)
      : w_(w), eraseWhenSent_(eraseWhenSent), now_(std::move(now)) {}

  // Takes `sent` of `total` bytes. Bodies of 8 MiB or less and inconsistent counts draw nothing;
  // otherwise the line is redrawn when the percentage changed, at most every 100 ms, and always
  // for the last step, which turns it into the waiting line.
  void update(int64_t sent, int64_t total);
  // Clears the line, if one is drawn, before the next message.
  void erase();

 private:
  void draw(int64_t sent, int64_t total, Clock::time_point now);

  Writer& w_;
  bool eraseWhenSent_;
  std::function<Clock::time_point()> now_;
  bool shown_ = false;
  bool waiting_ = false;  // the waiting line is drawn: nothing more to redraw
  int percent_ = -1;
  Clock::time_point started_{}, drawn_{};
};

}  // namespace vx::render
