// Room for large buffers.
#include "base/buffer.h"

#include <cstdint>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

namespace vx {

namespace {

constexpr uintptr_t kHugePage = uintptr_t{2} << 20;

}  // namespace

void adviseHugePages([[maybe_unused]] void* storage, [[maybe_unused]] size_t bytes) {
#if defined(MADV_HUGEPAGE)
  const auto begin = reinterpret_cast<uintptr_t>(storage);
  // Only whole 2 MiB pages inside the storage are advised: 4 MiB starting at 3 MiB gives 4 to 6
  // MiB.
  const uintptr_t from = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t to = (begin + bytes) & ~(kHugePage - 1);
  // Without a whole huge page inside, the unsigned difference could wrap.
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
}

void reserveBuffer(std::string& buffer, size_t length) {
  buffer.reserve(length);
  // From 4 MiB on, at least one whole huge page fits, whatever the alignment.
  if (length >= 2 * kHugePage) adviseHugePages(buffer.data(), length);
}

}  // namespace vx
