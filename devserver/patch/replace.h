// Replace mode of the patch endpoint: swap one text for another in a file's content.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "api/result.h"

namespace dev::patch {

struct Replaced {
  std::string content;
  int64_t replacements = 0;  // occurrences replaced
  int64_t occurrences = 0;   // occurrences found
};

// A place in the content that resembles the text that was not found.
struct Suggestion {
  int64_t line = 0;  // 1-based
  std::string snippet;
};

// Replaces the first occurrence of `oldText` in `content` by `newText`, or every
// non-overlapping occurrence when `all` is true. Fails with INVALID_ARGUMENT for an
// empty `oldText` and with NOT_FOUND when it does not occur; that failure carries up
// to three `did_you_mean` entries ({line, snippet}).
std::expected<Replaced, api::ToolError> replaceText(std::string_view content, std::string_view oldText,
                                                    std::string_view newText, bool all);

// Up to `max` runs of lines of `content` that look like `oldText` when white space
// is ignored, best first, none overlapping.
std::vector<Suggestion> suggest(std::string_view content, std::string_view oldText, size_t max = 3);

}  // namespace dev::patch
