// Line matching with RE2.
#include "text/line_matcher.h"

#include <cstring>

#include <re2/re2.h>

#include "text/lines.h"

namespace dev::text {

namespace {

// How often a long scan asks whether to stop.
constexpr size_t kStopCheckEvery = 4096;

RE2::Options options() {
  RE2::Options o;
  o.set_log_errors(false);  // a bad query is the caller's answer, not the server's log
  return o;
}

re2::StringPiece piece(std::string_view s) { return {s.data(), s.size()}; }

size_t countLineEnds(std::string_view s) {
  size_t n = 0;
  const char* const end = s.data() + s.size();
  for (const char* p = s.data(); (p = static_cast<const char*>(std::memchr(p, '\n', end - p))); ++p) ++n;
  return n;
}

// Whether a flag group of `query` clears a flag, as "(?-m)" or "(?i-sm:" do.
bool clearsAFlag(std::string_view query) {
  for (size_t at = query.find("(?"); at != std::string_view::npos; at = query.find("(?", at + 2)) {
    const size_t end = query.find_first_of(":)", at);
    if (query.substr(at, end - at).find('-') != std::string_view::npos) return true;
  }
  return false;
}

// Whether the multi-line form of `query` finds every line the query matches on its own.
// In multi-line mode `^` and `$` also match at line ends, so they keep their meaning;
// `\A`, `\z` and a flag group turning multi-line mode off would not (`$` before a "\r"
// is dealt with per text). The test reads the text of the query, so it may refuse one
// needlessly (an escaped backslash before "A", say), which only costs speed.
bool scansAcrossText(std::string_view query) {
  return query.find("\\A") == std::string_view::npos && query.find("\\z") == std::string_view::npos &&
         !clearsAFlag(query);
}

}  // namespace

LineMatcher::LineMatcher(LineMatcher&&) noexcept = default;
LineMatcher& LineMatcher::operator=(LineMatcher&&) noexcept = default;
LineMatcher::~LineMatcher() = default;

std::expected<LineMatcher, std::string> LineMatcher::compile(const std::string& query) {
  LineMatcher m;
  m.line_ = std::make_unique<RE2>(query, options());
  if (!m.line_->ok()) return std::unexpected(m.line_->error());
  if (scansAcrossText(query)) {
    // Kept from matching a line feed, a match ends on the line where it starts, so each
    // search stops there and the scan stays linear.
    RE2::Options oneLine = options();
    oneLine.set_never_nl(true);
    auto text = std::make_unique<RE2>("(?m)" + query, oneLine);
    if (text->ok()) m.text_ = std::move(text);
  }
  m.endAnchor_ = query.find('$') != std::string::npos;
  return m;
}

bool LineMatcher::matches(std::string_view line) const { return RE2::PartialMatch(piece(line), *line_); }

std::vector<size_t> LineMatcher::matchingLines(std::string_view text,
                                               const std::function<bool()>& stop) const {
  const bool hiddenEnds = endAnchor_ && text.find('\r') != std::string_view::npos;
  if (text_ && !hiddenEnds) return acrossText(text, stop);
  return lineByLine(text, stop);
}

std::vector<size_t> LineMatcher::lineByLine(std::string_view text, const std::function<bool()>& stop) const {
  std::vector<size_t> hits;
  const std::vector<std::string_view> lines = splitLines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i % kStopCheckEvery == kStopCheckEvery - 1 && stop()) break;
    if (matches(lines[i])) hits.push_back(i);
  }
  return hits;
}

// Finds the next match anywhere in the rest of the text, then checks the line where it
// starts on its own, where a "\r" or an anchor may read differently.
std::vector<size_t> LineMatcher::acrossText(std::string_view text, const std::function<bool()>& stop) const {
  std::vector<size_t> hits;
  const re2::StringPiece whole = piece(text);
  size_t pos = 0, lineNumber = 0, candidates = 0;
  re2::StringPiece found;
  while (pos < text.size() && text_->Match(whole, pos, text.size(), RE2::UNANCHORED, &found, 1)) {
    const size_t at = static_cast<size_t>(found.data() - text.data());
    const size_t start = at == 0 ? 0 : text.rfind('\n', at - 1) + 1;  // npos + 1 is 0
    if (start >= text.size()) break;  // an empty match after the final line end
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    lineNumber += countLineEnds(text.substr(pos, start - pos));
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (matches(line)) hits.push_back(lineNumber);
    pos = end + 1;
    ++lineNumber;
    if (++candidates % kStopCheckEvery == 0 && stop()) break;
  }
  return hits;
}

}  // namespace dev::text
