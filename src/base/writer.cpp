// The chunking writer; the descriptor writer is each platform's own.
#include "base/writer.h"

namespace vx {

namespace {

constexpr size_t kChunk = 64 << 10;

}  // namespace

void ChunkedWriter::write(std::string_view bytes) {
  pending_ += bytes;
  if (pending_.size() >= kChunk) flush();
}

void ChunkedWriter::flush() {
  if (!pending_.empty()) to_.write(pending_);
  pending_.clear();
}

}  // namespace vx
