// String replacement with suggestions for a text that is not found.
#include "patch/replace.h"

#include <algorithm>

#include <fmt/format.h>

#include "text/lines.h"
#include "text/similarity.h"

namespace dev::patch {

namespace {

// Suggestions compare every window of lines; past this size the search costs more
// than a suggestion is worth.
constexpr size_t kMaxSuggestBytes = 1 << 20;
// Lowest score a window may have and still be offered; a score of exactly 0.5 is kept.
constexpr double kMinLikeness = 0.5;

std::string joinLines(const std::vector<std::string_view>& lines, size_t from, size_t count) {
  std::string out;
  for (size_t i = from; i < from + count; ++i) {
    if (i > from) out += '\n';
    out += lines[i];
  }
  return out;
}

}  // namespace

// Slides a window as many lines tall as `oldText` over the content, scores each position, then
// picks greedily from the best score down.
std::vector<Suggestion> suggest(std::string_view content, std::string_view oldText, size_t max) {
  if (content.size() > kMaxSuggestBytes) return {};
  const std::vector<std::string_view> lines = text::splitLines(content);
  const size_t width = std::max<size_t>(1, text::splitLines(oldText).size());
  const std::string wanted = text::squeezeSpaces(oldText);
  if (wanted.empty() || lines.size() < width) return {};

  struct Scored {
    size_t start;
    double score;
  };
  std::vector<Scored> scored;
  // Adding `width` to `i` instead of subtracting it from the size keeps the unsigned arithmetic
  // from wrapping.
  for (size_t i = 0; i + width <= lines.size(); ++i) {
    double score = text::likeness(text::squeezeSpaces(joinLines(lines, i, width)), wanted);
    if (score >= kMinLikeness) scored.push_back({i, score});
  }
  // A stable sort leaves windows with equal scores in file order, so the earlier one is offered
  // first.
  std::stable_sort(scored.begin(), scored.end(),
                   [](const Scored& a, const Scored& b) { return a.score > b.score; });

  std::vector<Suggestion> out;
  std::vector<size_t> taken;
  for (const Scored& s : scored) {
    if (out.size() >= max) break;
    // Two windows overlap when each starts before the other ends: with width 3 and 4 taken, start
    // 6 is skipped but start 7 is allowed.
    bool overlaps = std::any_of(taken.begin(), taken.end(),
                                [&](size_t t) { return s.start < t + width && t < s.start + width; });
    if (overlaps) continue;
    taken.push_back(s.start);
    out.push_back({static_cast<int64_t>(s.start) + 1, joinLines(lines, s.start, width)});
  }
  return out;
}

std::expected<Replaced, api::ToolError> replaceText(std::string_view content, std::string_view oldText,
                                                    std::string_view newText, bool all) {
  if (oldText.empty())
    return std::unexpected(api::ToolError{api::kInvalidArgument, "old_string must not be empty"});
  Replaced out;
  size_t pos = 0;
  // The scan goes on after the first replacement even when `all` is false, so `occurrences` counts
  // every hit: three hits then give 1 replacement and 3 occurrences.
  for (size_t hit = content.find(oldText); hit != std::string_view::npos; hit = content.find(oldText, pos)) {
    ++out.occurrences;
    out.content.append(content.substr(pos, hit - pos));
    if (all || out.replacements == 0) {
      out.content.append(newText);
      ++out.replacements;
    } else {
      out.content.append(oldText);
    }
    // The search resumes in the original content, past the old text, so a `newText` that contains
    // `oldText` is not matched again. Looking for "aa" in "aaa" finds one hit, and the last "a" is
    // copied as the tail.
    pos = hit + oldText.size();
  }
  out.content.append(content.substr(pos));
  if (out.occurrences > 0) return out;

  nlohmann::json didYouMean = nlohmann::json::array();
  // Scoring runs only once nothing was found, so a successful replacement never pays for it.
  for (const Suggestion& s : suggest(content, oldText))
    didYouMean.push_back({{"line", s.line}, {"snippet", s.snippet}});
  nlohmann::json extra = {{"hint",
                           "old_string must match the file exactly, white space and line ends included; "
                           "read the file again and copy the text"}};
  if (!didYouMean.empty()) extra["did_you_mean"] = didYouMean;
  return std::unexpected(api::ToolError{api::kNotFound, "old_string was not found in the file", extra});
}

}  // namespace dev::patch
