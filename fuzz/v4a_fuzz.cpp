// The V4A parser: any text parses to file operations or to a message, never to a fault; the
// hunks of every update then apply to any file text, or fail with a message.
//
// The input is the patch, optionally followed by a line "====" and the text of the file that
// each update is applied to.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "patch/v4a.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view content;
  if (size_t split = input.find("\n====\n"); split != std::string_view::npos) {
    content = input.substr(split + 6);
    input = input.substr(0, split + 1);
  }
  auto ops = dev::patch::parsePatch(input);
  if (!ops) return 0;
  for (const dev::patch::FileOp& op : *ops) {
    if (op.kind == dev::patch::OpKind::update) (void)dev::patch::applyHunks(content, op.hunks);
  }
  return 0;
}
