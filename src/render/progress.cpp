// The transfer indicator.
#include "render/progress.h"

#include <fmt/format.h>

#include "render/transfer.h"

namespace vx::render {

namespace {

// Smaller bodies go out before a line would be worth reading.
constexpr int64_t kMinBody = int64_t{8} << 20;
constexpr std::chrono::milliseconds kInterval{100};

}  // namespace

void TransferProgress::update(int64_t sent, int64_t total) {
  if (total <= kMinBody || sent < 0 || sent > total) return;
  if (sent == total && eraseWhenSent_) {
    erase();
    return;
  }
  const int percent = static_cast<int>(sent * 100 / total);
  const auto now = std::chrono::steady_clock::now();
  // The last step is always drawn, so a fast send does not stop short of 100%.
  if (shown_ && (percent == percent_ || (now - drawn_ < kInterval && sent != total))) return;
  w_.write(fmt::format("\rSending {:3}% ({} of {})\x1b[K\r", percent, formatSize(sent), formatSize(total)));
  shown_ = true;
  percent_ = percent;
  drawn_ = now;
}

void TransferProgress::erase() {
  if (shown_) w_.write("\r\x1b[K");
  shown_ = false;
}

}  // namespace vx::render
