// Paging of text files by lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dev::text {

struct Page {
  std::string content;  // the selected lines with their own line ends, byte for byte
  int64_t totalLines = 0;
  bool truncated = false;  // lines follow after the page
};

// Number of lines in `text`: every line feed ends one, and text after the last line feed is one more.
int64_t countLines(std::string_view text);

// The lines `offset` (1-based) to `offset` + `limit` - 1 of `text`. Both must be at
// least 1; an offset past the end gives an empty page that is not truncated.
Page pageText(std::string_view text, int64_t offset, int64_t limit);

}  // namespace dev::text
