// Tests of the transfer indicator. The clock moves one second per step, so the 100 ms pacing never
// decides what is drawn here and the rate is the bytes sent over the seconds since the first step.
#include "render/progress.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vx::render {
namespace {

constexpr int64_t kMiB = int64_t{1} << 20;
constexpr int64_t kBig = 10 * kMiB;

struct Step {
  int64_t sent;
  int64_t total;
};
// A step that calls erase() instead; an update with no total would draw nothing anyway.
constexpr Step kErase{0, 0};

TEST(TransferProgress, DrawsLargeBodiesOnlyAndErasesWhatItDrew) {
  const std::string erase = "\r\x1b[K";
  struct Case {
    const char* name;
    bool eraseWhenSent;
    std::vector<Step> steps;
    std::string want;
  };
  const Case cases[] = {
      {"SmallBodyDrawsNothing", false, {{0, 8 * kMiB}, {8 * kMiB, 8 * kMiB}, kErase}, ""},
      {"RateTimeLeftThenWaiting",
       false,
       {{0, kBig}, {kBig / 4, kBig}, {kBig, kBig}, {kBig, kBig}, kErase},
       "\rSending   0% (0 B of 10.0 MB)\x1b[K\r\rSending  25% (2.5 MB of 10.0 MB, 2.5 MB/s, 3s left)\x1b[K\r"
       "\rSent 10.0 MB; waiting for the service...\x1b[K\r" +
           erase},
      {"LongTimeLeft",
       false,
       {{0, 100 * kBig}, {kBig, 100 * kBig}},
       "\rSending   0% (0 B of 1000.0 MB)\x1b[K\r"
       "\rSending   1% (10.0 MB of 1000.0 MB, 10.0 MB/s, 1m39s left)\x1b[K\r"},
      {"SamePercentNotRedrawn",
       false,
       {{0, kBig}, {kBig / 1000, kBig}},
       "\rSending   0% (0 B of 10.0 MB)\x1b[K\r"},
      {"InconsistentCountsIgnored", false, {{-5, kBig}, {kBig + 1, kBig}}, ""},
      {"EraseWhenSent", true, {{0, kBig}, {kBig, kBig}}, "\rSending   0% (0 B of 10.0 MB)\x1b[K\r" + erase},
      {"EraseOnlyOnce",
       true,
       {{0, kBig}, {kBig, kBig}, kErase},
       "\rSending   0% (0 B of 10.0 MB)\x1b[K\r" + erase},
      {"NothingDrawnNothingErased", false, {kErase}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StringWriter w;
    TransferProgress::Clock::time_point clock{std::chrono::hours(1)};
    TransferProgress progress(w, c.eraseWhenSent, [&clock] { return clock += std::chrono::seconds(1); });
    for (const Step& s : c.steps) {
      if (s.total == 0) {
        progress.erase();
      } else {
        progress.update(s.sent, s.total);
      }
    }
    EXPECT_EQ(w.text(), c.want);
  }
}

}  // namespace
}  // namespace vx::render
