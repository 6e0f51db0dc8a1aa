// The transfer indicator.
#include "render/progress.h"

#include <fmt/format.h>

#include "render/transfer.h"

namespace vx::render {

namespace {

// Smaller bodies go out before a line would be worth reading.
constexpr int64_t kMinBody = int64_t{8} << 20;
constexpr std::chrono::milliseconds kInterval{100};

// "42s", "3m05s", "1h02m".
std::string formatDuration(int64_t seconds) {
  if (seconds < 60) return fmt::format("{}s", seconds);
  if (seconds < 3600) return fmt::format("{}m{:02}s", seconds / 60, seconds % 60);
  // 3725 seconds leave 125 past the hour, so this gives "1h02m"; the odd seconds are dropped.
  return fmt::format("{}h{:02}m", seconds / 3600, seconds % 3600 / 60);
}

}  // namespace

void TransferProgress::update(int64_t sent, int64_t total) {
  // Nothing resets waiting_, so once a body has gone out in full, later calls draw nothing, even
  // after erase.
  if (total <= kMinBody || sent < 0 || sent > total || waiting_) return;
  const auto now = now_();
  // The default time point means not started; the first accepted call sets it, so the rate counts
  // from there.
  if (started_ == Clock::time_point{}) started_ = now;
  if (sent == total) {
    if (eraseWhenSent_) {
      erase();
    } else {
      w_.write(fmt::format("\rSent {}; waiting for the service...\x1b[K\r", formatSize(total)));
      shown_ = true;
    }
    waiting_ = true;
    return;
  }
  const int percent = static_cast<int>(sent * 100 / total);
  // The first draw skips both checks, since shown_ is still false; later ones need a new
  // percentage and 100 ms since the last.
  if (shown_ && (percent == percent_ || now - drawn_ < kInterval)) return;
  draw(sent, total, now);
  percent_ = percent;
  drawn_ = now;
}

void TransferProgress::draw(int64_t sent, int64_t total, Clock::time_point now) {
  const double seconds = std::chrono::duration<double>(now - started_).count();
  std::string speed;
  // The rate means something once some time has passed and some bytes went out.
  if (seconds > 0 && sent > 0) {
    // After 4 s with 20 MB of 100 MB sent, the rate is 5 MB/s and 80 / 5 gives 16 s left; adding
    // 0.5 rounds to the nearest second.
    const double rate = static_cast<double>(sent) / seconds;
    speed = fmt::format(", {}/s, {} left", formatSize(static_cast<int64_t>(rate)),
                        formatDuration(static_cast<int64_t>(static_cast<double>(total - sent) / rate + 0.5)));
  }
  w_.write(fmt::format("\rSending {:3}% ({} of {}{})\x1b[K\r", static_cast<int>(sent * 100 / total),
                       formatSize(sent), formatSize(total), speed));
  shown_ = true;
}

void TransferProgress::erase() {
  if (shown_) w_.write("\r\x1b[K");
  shown_ = false;
}

}  // namespace vx::render
