// Tests of the transfer indicator. Each step is at least a percent apart from the last drawn
// one or the last step, so the 100 ms pacing never decides what is drawn here.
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
      {"FirstAndLastStep",
       false,
       {{0, kBig}, {kBig, kBig}, kErase},
       "\rSending   0% (0 B of 10.0 MB)\x1b[K\r\rSending 100% (10.0 MB of 10.0 MB)\x1b[K\r" + erase},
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
    TransferProgress progress(w, c.eraseWhenSent);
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
