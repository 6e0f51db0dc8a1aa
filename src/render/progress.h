// The one-line transfer indicator of a large request body sent from a terminal.
#pragma once

#include <chrono>
#include <cstdint>

#include "base/writer.h"

namespace vx::render {

// Draws "Sending  42% (<sent> of <total>)" on one line, redrawn in place. The cursor is put back
// at the line's start after each draw, so text that follows without an erase (the client's own
// network error, which is longer) overwrites the line instead of running on after it.
class TransferProgress {
 public:
  // Draws on `w`. With `eraseWhenSent` the line is cleared as soon as the whole body is out, for
  // when the client itself prints the answer (pass-through), which a later erase would wipe.
  TransferProgress(Writer& w, bool eraseWhenSent) : w_(w), eraseWhenSent_(eraseWhenSent) {}

  // Takes `sent` of `total` bytes. Bodies of 8 MiB or less and inconsistent counts draw nothing;
  // otherwise the line is redrawn when the percentage changed, at most every 100 ms, and always
  // for the last step.
  void update(int64_t sent, int64_t total);
  // Clears the line, if one is drawn, before the next message.
  void erase();

 private:
  Writer& w_;
  bool eraseWhenSent_;
  bool shown_ = false;
  int percent_ = -1;
  std::chrono::steady_clock::time_point drawn_;
};

}  // namespace vx::render
