// Regular-expression matching of text line by line, as a search sees it.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace re2 {
class RE2;
}

namespace dev::text {

// A compiled query. Each line is matched on its own, without its line end ("\n" or
// "\r\n"), so `^` and `$` mean the start and end of a line. Matching takes time linear
// in the text, whatever the pattern.
class LineMatcher {
 public:
  // Compiles `query` in RE2 syntax (UTF-8, case-sensitive). Fails with the engine's own
  // description of what is wrong with it.
  static std::expected<LineMatcher, std::string> compile(const std::string& query);

  LineMatcher(LineMatcher&&) noexcept;
  LineMatcher& operator=(LineMatcher&&) noexcept;
  ~LineMatcher();

  // Whether `line` (one line, without its line end) holds a match.
  bool matches(std::string_view line) const;

  // The 0-based numbers of the lines of `text` (split as splitLines does) that hold a
  // match, in order. `stop` is asked now and then; when it answers true the lines found
  // so far are returned.
  std::vector<size_t> matchingLines(std::string_view text, const std::function<bool()>& stop) const;

 private:
  LineMatcher() = default;

  std::vector<size_t> lineByLine(std::string_view text, const std::function<bool()>& stop) const;
  std::vector<size_t> acrossText(std::string_view text, const std::function<bool()>& stop) const;

  std::unique_ptr<re2::RE2> line_;
  // The same query in multi-line mode, to find candidate lines in a whole text at once;
  // null when the query has anchors that would read differently there.
  std::unique_ptr<re2::RE2> text_;
  bool endAnchor_ = false;  // the query may hold `$`, which a "\r" before "\n" would hide
};

}  // namespace dev::text
