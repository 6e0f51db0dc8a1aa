// Small text helpers.
#include "text/strings.h"

namespace vx::text {

namespace {
// Trims, lower-cases, splits, joins and replaces text byte by byte, whatever the locale; trimming
// and lower-casing touch ASCII only, so multi-byte UTF-8 stays intact.
constexpr std::string_view kSpace = " \t\n\r\v\f";
}

std::string trim(std::string_view s) {
  size_t begin = s.find_first_not_of(kSpace);
  // Nothing but white space: substr would throw on npos as its start.
  if (begin == std::string_view::npos) return "";
  size_t end = s.find_last_not_of(kSpace);
  return std::string(s.substr(begin, end - begin + 1));
}

std::string toLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// substr clamps to the length of s, so a shorter s simply compares unequal.
bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

std::vector<std::string> split(std::string_view s, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t at = s.find(sep, start);
    if (at == std::string_view::npos) {
      // The tail is kept even when empty: "a,,b," at ',' gives "a", "", "b" and "".
      parts.emplace_back(s.substr(start));
      return parts;
    }
    parts.emplace_back(s.substr(start, at - start));
    start = at + 1;
  }
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += sep;
    out += parts[i];
  }
  return out;
}

std::string replaceAll(std::string_view s, std::string_view from, std::string_view to) {
  std::string out;
  size_t start = 0;
  // The search resumes in s past the match, so inserted text is not rescanned: "a" to "aa" turns
  // "aba" into "aabaa".
  for (size_t at; (at = s.find(from, start)) != std::string_view::npos; start = at + from.size()) {
    out.append(s.substr(start, at - start));
    out.append(to);
  }
  out.append(s.substr(start));
  return out;
}

}  // namespace vx::text
