// Random bytes from the kernel.
#include "base/random.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

namespace vx {
namespace {

// A buffer larger than one getrandom call promises to fill is filled to its end, and two draws
// differ: a source that left bytes untouched or repeated itself would fail here.
TEST(RandomBytes, FillsEveryByteAfresh) {
  std::vector<unsigned char> first(1 << 20, 0), second(1 << 20, 0);
  randomBytes(first);
  randomBytes(second);
  EXPECT_NE(first, second);
  for (const std::vector<unsigned char>* draw : {&first, &second}) {
    const auto tail = std::vector<unsigned char>(draw->end() - 64, draw->end());
    EXPECT_NE(std::count(tail.begin(), tail.end(), 0), 64);
  }
}

}  // namespace
}  // namespace vx
