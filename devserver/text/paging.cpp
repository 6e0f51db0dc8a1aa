// Line paging.
#include "text/paging.h"

#include <algorithm>

namespace dev::text {

// Cuts a page of whole lines out of a text: pageText counts the lines, then lineStart finds the
// byte positions where the page begins and ends.
int64_t countLines(std::string_view text) {
  int64_t feeds = std::count(text.begin(), text.end(), '\n');
  return feeds + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

namespace {

// Byte position where line `line` (1-based) starts; text.size() when there is no such line.
size_t lineStart(std::string_view text, int64_t line) {
  size_t pos = 0;
  for (int64_t i = 1; i < line && pos < text.size(); ++i) {
    size_t feed = text.find('\n', pos);
    pos = feed == std::string_view::npos ? text.size() : feed + 1;
  }
  return pos;
}

}  // namespace

Page pageText(std::string_view text, int64_t offset, int64_t limit) {
  Page page;
  page.totalLines = countLines(text);
  if (offset > page.totalLines) return page;
  const int64_t remaining = page.totalLines - (offset - 1);
  // Capped by the lines left, so taken + 1 below cannot overflow for a huge limit.
  const int64_t taken = std::min(limit, remaining);
  const size_t begin = lineStart(text, offset);
  // For "a\nb\nc" with offset 2 and limit 1, begin is 2 and end is 4, giving "b\n".
  const size_t end = begin + lineStart(text.substr(begin), taken + 1);
  page.content = std::string(text.substr(begin, end - begin));
  page.truncated = remaining > limit;
  return page;
}

}  // namespace dev::text
