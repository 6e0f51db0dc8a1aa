// Applying the hunks of an update to a file's text.
#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "patch/v4a.h"
#include "text/lines.h"

namespace dev::patch {

namespace {

// How strictly a file line must equal a patch line; tried from strict to loose.
enum class Match { exact, trimEnd, trimBoth };

std::string_view withoutCR(std::string_view s) {
  if (s.ends_with('\r')) s.remove_suffix(1);
  return s;
}

// File lines keep their "\r"; patch lines never have one.
bool linesEqual(std::string_view fileLine, std::string_view patchLine, Match how) {
  switch (how) {
    case Match::exact:
      return withoutCR(fileLine) == patchLine;
    case Match::trimEnd:
      return text::trimRight(fileLine) == text::trimRight(patchLine);
    case Match::trimBoth:
      return text::trim(fileLine) == text::trim(patchLine);
  }
  return false;
}

using Pattern = std::vector<std::string_view>;

bool matchesAt(const std::vector<std::string>& lines, const Pattern& pattern, size_t at, Match how) {
  for (size_t k = 0; k < pattern.size(); ++k) {
    if (!linesEqual(lines[at + k], pattern[k], how)) return false;
  }
  return true;
}

// Where `pattern` occurs in `lines` at or after `from`. With `atEnd` the position that
// ends the file is preferred.
std::optional<size_t> seek(const std::vector<std::string>& lines, const Pattern& pattern, size_t from,
                           bool atEnd) {
  if (pattern.size() > lines.size()) return std::nullopt;
  const size_t lastStart = lines.size() - pattern.size();
  if (from > lastStart) return std::nullopt;
  for (Match how : {Match::exact, Match::trimEnd, Match::trimBoth}) {
    if (atEnd && matchesAt(lines, pattern, lastStart, how)) return lastStart;
    for (size_t at = from; at <= lastStart; ++at) {
      if (matchesAt(lines, pattern, at, how)) return at;
    }
  }
  return std::nullopt;
}

std::string afterLine(size_t from) {
  return from == 0 ? "not found in the file" : fmt::format("not found after line {} of the file", from);
}

// Why the hunk lines `old` (context and removed) are not found at or after `from`:
// the patch line where the longest partial match breaks off, and the file line there.
std::string notFound(const std::vector<std::string>& lines, const std::vector<const HunkLine*>& old,
                     size_t from) {
  size_t bestStart = from, bestLength = 0;
  for (size_t at = from; at < lines.size(); ++at) {
    size_t n = 0;
    while (n < old.size() && at + n < lines.size() &&
           linesEqual(lines[at + n], old[n]->text, Match::trimBoth))
      ++n;
    if (n > bestLength) {
      bestStart = at;
      bestLength = n;
    }
  }
  // The whole of `old` never matches (seek would have found it), so old[bestLength] exists.
  const std::string culprit = describe(old[bestLength]->source);
  if (bestLength == 0) return fmt::format("{}: {}", culprit, afterLine(from));
  const size_t expected = bestStart + bestLength;
  if (expected == lines.size()) return fmt::format("{}: expected after the last line of the file", culprit);
  return fmt::format("{}: expected at line {} of the file, which is \"{}\"", culprit, expected + 1,
                     withoutCR(lines[expected]));
}

struct Placement {
  size_t start;
  size_t oldCount;  // file lines the hunk replaces
  const Hunk* hunk;
};

// Finds the hunk's anchors one after the other from `cursor`, then its lines; moves
// `cursor` past what was found.
std::expected<Placement, std::string> place(const std::vector<std::string>& lines, const Hunk& hunk,
                                            size_t& cursor) {
  for (const Anchor& anchor : hunk.anchors) {
    auto at = seek(lines, {anchor.text}, cursor, false);
    if (!at) return std::unexpected(fmt::format("{}: {}", describe(anchor.source), afterLine(cursor)));
    cursor = *at + 1;
  }
  std::vector<const HunkLine*> old;
  Pattern pattern;
  for (const HunkLine& l : hunk.lines) {
    if (l.kind == '+') continue;
    old.push_back(&l);
    pattern.push_back(l.text);
  }
  if (old.empty()) return Placement{lines.size(), 0, &hunk};
  auto at = seek(lines, pattern, cursor, hunk.atEnd);
  if (!at && pattern.back().empty()) {
    // A trailing empty context line often stands for the end of the file.
    old.pop_back();
    pattern.pop_back();
    at = seek(lines, pattern, cursor, hunk.atEnd);
  }
  if (!at) return std::unexpected(notFound(lines, old, cursor));
  cursor = *at + pattern.size();
  return Placement{*at, pattern.size(), &hunk};
}

// Every hunk is found after the one before, and hunks of added lines only go at the
// end, so once sorted the placements never overlap.
std::expected<std::vector<Placement>, std::string> placeHunks(const std::vector<std::string>& lines,
                                                              const std::vector<Hunk>& hunks) {
  std::vector<Placement> placements;
  size_t cursor = 0;
  for (const Hunk& hunk : hunks) {
    auto placement = place(lines, hunk, cursor);
    if (!placement) return std::unexpected(placement.error());
    placements.push_back(*placement);
  }
  std::stable_sort(placements.begin(), placements.end(),
                   [](const Placement& a, const Placement& b) { return a.start < b.start; });
  return placements;
}

// The lines of `content`, each keeping a "\r" before its line feed.
std::vector<std::string> splitFileLines(std::string_view content) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string_view::npos) end = content.size();
    lines.emplace_back(content.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace

std::string describe(const Source& source) { return fmt::format("line {} \"{}\"", source.line, source.text); }

std::expected<std::string, std::string> applyHunks(std::string_view content, const std::vector<Hunk>& hunks) {
  const std::vector<std::string> lines = splitFileLines(content);
  const bool crlf = !lines.empty() && lines.front().ends_with('\r');
  auto placements = placeHunks(lines, hunks);
  if (!placements) return std::unexpected(placements.error());

  std::vector<std::string> out;
  size_t pos = 0;
  for (const Placement& p : *placements) {
    out.insert(out.end(), lines.begin() + static_cast<ptrdiff_t>(pos),
               lines.begin() + static_cast<ptrdiff_t>(p.start));
    size_t used = 0;
    for (const HunkLine& l : p.hunk->lines) {
      if (l.kind == '+') {
        out.push_back(crlf ? l.text + '\r' : l.text);
      } else if (used < p.oldCount) {
        if (l.kind == ' ') out.push_back(lines[p.start + used]);
        ++used;
      }
    }
    pos = p.start + p.oldCount;
  }
  out.insert(out.end(), lines.begin() + static_cast<ptrdiff_t>(pos), lines.end());

  std::string result;
  for (const std::string& l : out) result.append(l).push_back('\n');
  return result;
}

}  // namespace dev::patch
