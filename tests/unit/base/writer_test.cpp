// Tests of the chunking writer.
#include "base/writer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vx {
namespace {

// Keeps every write apart, to see where the chunks end.
class RecordingWriter final : public Writer {
 public:
  void write(std::string_view bytes) override { writes.emplace_back(bytes); }
  std::vector<std::string> writes;
};

TEST(ChunkedWriter, PassesOnWholeChunksInOrder) {
  constexpr size_t kChunk = 64 << 10;
  RecordingWriter to;
  {
    ChunkedWriter w(to);
    w.write("a");
    w.write("b");
    EXPECT_TRUE(to.writes.empty());
    w.flush();
    w.flush();  // nothing gathered: no empty write
    EXPECT_EQ(to.writes, std::vector<std::string>{"ab"});

    w.write(std::string(kChunk - 1, 'x'));
    EXPECT_EQ(to.writes.size(), 1u);
    w.write("y");  // fills the chunk
    ASSERT_EQ(to.writes.size(), 2u);
    EXPECT_EQ(to.writes[1], std::string(kChunk - 1, 'x') + "y");
    w.write("tail");
  }
  ASSERT_EQ(to.writes.size(), 3u);
  EXPECT_EQ(to.writes[2], "tail");  // the rest goes when the writer does
}

}  // namespace
}  // namespace vx
