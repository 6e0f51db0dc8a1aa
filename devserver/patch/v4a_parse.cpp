// Reading a V4A patch into file operations.
#include <array>
#include <utility>

#include <fmt/format.h>

#include "patch/v4a.h"
#include "text/lines.h"

namespace dev::patch {

namespace {

// Turns the text of a patch into a list of file operations, or into one message about the first
// problem met. parsePatch cuts the text into lines, drops blank ones at both ends, checks the
// begin and end markers and gives a Parser the range between them. The Parser moves one cursor,
// i_, forward only: run reads a header and hands over to the method for its kind, which leaves the
// cursor on the next header or at the end. Lines are views into the caller's text, while the
// operations hold their own strings.
enum class Marker { none, begin, end, add, remove, update, moveTo, endOfFile };

constexpr std::string_view kBegin = "*** Begin Patch";
constexpr std::string_view kEnd = "*** End Patch";

// Markers followed by a path, and markers that are the whole line.
constexpr std::array<std::pair<std::string_view, Marker>, 4> kHeaders{{
    {"*** Add File:", Marker::add},
    {"*** Delete File:", Marker::remove},
    {"*** Update File:", Marker::update},
    {"*** Move to:", Marker::moveTo},
}};
constexpr std::array<std::pair<std::string_view, Marker>, 3> kWholeLines{{
    {kBegin, Marker::begin},
    {kEnd, Marker::end},
    {"*** End of File", Marker::endOfFile},
}};

struct Classified {
  Marker marker = Marker::none;
  std::string_view path;  // after a header's colon, trimmed
};

// Which marker `line` is, white space around it allowed. Any other line, one that
// merely starts with "***" included, is none.
Classified classify(std::string_view line) {
  // Added and removed lines may hold marker text: their "+" or "-" stays in front after trimming,
  // so they are never taken for a marker.
  const std::string_view t = text::trim(line);
  if (!t.starts_with("*** ")) return {};
  // Headers match by prefix: "*** Add File: a/b.txt " gives the path "a/b.txt". A header with
  // nothing after the colon still counts, with an empty path that the parser refuses later.
  for (const auto& [prefix, marker] : kHeaders) {
    if (t.starts_with(prefix)) return {marker, text::trim(t.substr(prefix.size()))};
  }
  // These must match in full, so "*** End Patch now" is an ordinary line.
  for (const auto& [whole, marker] : kWholeLines) {
    if (t == whole) return {marker, {}};
  }
  return {};
}

struct PatchLine {
  std::string_view text;  // without its line end
  std::string_view end;   // "\n", "\r\n", or empty for a last line without one
};

// The views point into `text`, which must outlive the result. "a\r\nb" gives "a" with end "\r\n"
// and "b" with an empty end; a final line break adds no empty line after it.
std::vector<PatchLine> splitPatch(std::string_view text) {
  std::vector<PatchLine> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t next = text.find('\n', start);
    next = next == std::string_view::npos ? text.size() : next + 1;
    PatchLine line{text.substr(start, next - start), {}};
    // "\r\n" is tested first because such a line also ends with "\n", and the "\r" would otherwise
    // stay in the text.
    const size_t endLength = line.text.ends_with("\r\n") ? 2 : line.text.ends_with('\n') ? 1 : 0;
    line.end = line.text.substr(line.text.size() - endLength);
    line.text.remove_suffix(endLength);
    lines.push_back(line);
    start = next;
  }
  return lines;
}

// Walks the lines between the begin and end markers.
class Parser {
 public:
  // `last` is exclusive. The lines are held by reference, so they must outlive the parser.
  Parser(const std::vector<PatchLine>& lines, size_t first, size_t last)
      : lines_(lines), i_(first), last_(last) {}

  std::expected<std::vector<FileOp>, std::string> run() {
    std::vector<FileOp> ops;
    while (i_ < last_) {
      // Without this, an error between two operations would name the file of the one before.
      forFile_.clear();
      if (text::trim(text()).empty()) {
        ++i_;
        continue;
      }
      std::expected<FileOp, std::string> op;
      switch (const Classified c = classify(text()); c.marker) {
        case Marker::add:
          op = parseAdd(c.path);
          break;
        case Marker::remove:
          op = parseDelete(c.path);
          break;
        case Marker::update:
          op = parseUpdate(c.path);
          break;
        case Marker::moveTo:
          return fail(i_, "\"*** Move to:\" must come right after \"*** Update File:\"");
        case Marker::endOfFile:
          return fail(i_, "\"*** End of File\" must close a hunk of an update");
        // Ordinary text lands here, and so does a second begin or end marker inside the patch.
        default:
          return fail(i_, "expected \"*** Add File:\", \"*** Delete File:\" or \"*** Update File:\"");
      }
      if (!op) return std::unexpected(op.error());
      ops.push_back(std::move(*op));
    }
    if (ops.empty()) return std::unexpected("the patch holds no file operation");
    return ops;
  }

 private:
  std::string_view text() const { return lines_[i_].text; }
  // Indexes count from 0 and reported lines from 1. The text is copied so that an operation can
  // outlive the patch.
  Source source(size_t at) const { return {at + 1, std::string(lines_[at].text)}; }
  bool atMarker() const { return i_ < last_ && classify(text()).marker != Marker::none; }

  std::unexpected<std::string> fail(size_t at, std::string_view problem) const {
    return std::unexpected(fmt::format("line {} \"{}\"{}: {}", at + 1, lines_[at].text, forFile_, problem));
  }

  // Starts an operation on `path` at the current header line.
  std::expected<FileOp, std::string> open(OpKind kind, std::string_view path) {
    // Checked before forFile_ is set, so this message names no file.
    if (path.empty()) return fail(i_, "the path is missing");
    forFile_ = fmt::format(" (for {})", path);
    FileOp op{kind, std::string(path), source(i_), "", {}, "", {}};
    // The header is recorded above before the cursor moves on, so the callers start at the first
    // line of the body.
    ++i_;
    return op;
  }

  std::expected<FileOp, std::string> parseAdd(std::string_view path) {
    auto op = open(OpKind::add, path);
    if (!op) return op;
    for (; i_ < last_ && !atMarker(); ++i_) {
      // A blank line fails too: an empty line of the new file is written as a lone "+".
      if (!text().starts_with('+')) return fail(i_, "every line of an added file must start with \"+\"");
      // The patch's own line ends are kept, so "+a\r\n" adds "a\r\n". With no lines at all the new
      // file is empty.
      op->content.append(text().substr(1)).append(lines_[i_].end);
    }
    return op;
  }

  std::expected<FileOp, std::string> parseDelete(std::string_view path) {
    auto op = open(OpKind::remove, path);
    if (!op) return op;
    for (; i_ < last_ && !atMarker(); ++i_) {
      if (!text::trim(text()).empty()) return fail(i_, "a deleted file takes no lines");
    }
    return op;
  }

  std::expected<FileOp, std::string> parseUpdate(std::string_view path) {
    // Kept because open moves the cursor, while the message about a missing hunk should point at
    // the header.
    const size_t header = i_;
    auto op = open(OpKind::update, path);
    if (!op) return op;
    // A move is read only here, directly after the header. Further down it ends the body like any
    // other header.
    if (const Classified c = i_ < last_ ? classify(text()) : Classified{}; c.marker == Marker::moveTo) {
      if (c.path.empty()) return fail(i_, "the path is missing");
      op->moveTo = c.path;
      op->moveHeader = source(i_++);
    }
    // Grows in step with op->hunks: starts[h] belongs to hunks[h], so both must be added to
    // together.
    std::vector<size_t> starts;  // where each hunk begins, for the message about an empty one
    for (; i_ < last_; ++i_) {
      const Marker marker = classify(text()).marker;
      if (marker == Marker::endOfFile) {
        if (op->hunks.empty() || op->hunks.back().lines.empty())
          return fail(i_, "\"*** End of File\" must close a hunk");
        op->hunks.back().atEnd = true;
      } else if (marker != Marker::none) {
        // The cursor stays on the marker, which run then reads as the next header.
        break;
      } else if (auto ok = readHunkLine(op->hunks, starts); !ok) {
        return std::unexpected(ok.error());
      }
    }
    if (op->hunks.empty()) return fail(header, "the update has no hunk");
    // This can be checked only once the body is read, since a hunk opened by "@@" gets its lines
    // later.
    for (size_t h = 0; h < op->hunks.size(); ++h) {
      if (op->hunks[h].lines.empty()) return fail(starts[h], "the hunk has no lines");
    }
    return op;
  }

  // One line of an update's body. "@@" lines in a row gather the anchors of one hunk.
  std::expected<void, std::string> readHunkLine(std::vector<Hunk>& hunks, std::vector<size_t>& starts) {
    const std::string_view line = text();
    if (line.starts_with("@@")) {
      // A new hunk starts only when the last one has lines. "@@ class A", "@@ void f()", " x" make
      // one hunk with two anchors, in that order.
      if (hunks.empty() || !hunks.back().lines.empty()) {
        hunks.emplace_back();
        starts.push_back(i_);
      }
      // A bare "@@" separates hunks without adding an anchor.
      if (const std::string_view anchor = text::trim(line.substr(2)); !anchor.empty())
        hunks.back().anchors.push_back({std::string(anchor), source(i_)});
      return {};
    }
    if (line.empty()) {
      // Editors strip the lone space of an empty context line.
      if (!hunks.empty()) hunks.back().lines.push_back({' ', "", source(i_)});
      return {};
    }
    // Reading line[0] relies on the return for empty lines above.
    if (line[0] != ' ' && line[0] != '-' && line[0] != '+')
      return fail(i_, "a hunk line must start with \" \", \"-\" or \"+\"");
    // The first hunk may start without its "@@" line.
    if (hunks.empty()) {
      hunks.emplace_back();
      starts.push_back(i_);
    }
    // The sign is split from the text: "-old" is stored as '-' and "old".
    hunks.back().lines.push_back({line[0], std::string(line.substr(1)), source(i_)});
    return {};
  }

  const std::vector<PatchLine>& lines_;
  size_t i_;
  const size_t last_;
  std::string forFile_;  // " (for PATH)" while an operation is read, for messages
};

}  // namespace

std::expected<std::vector<FileOp>, std::string> parsePatch(std::string_view text) {
  const std::vector<PatchLine> lines = splitPatch(text);
  size_t first = 0, last = lines.size();
  while (first < last && text::trim(lines[first].text).empty()) ++first;
  while (last > first && text::trim(lines[last - 1].text).empty()) --last;
  auto fail = [&](size_t at, std::string_view marker) {
    return std::unexpected(fmt::format("line {} \"{}\": the patch must {} with \"{}\"", at + 1,
                                       lines[at].text, marker == kBegin ? "start" : "end", marker));
  };
  if (first == last)
    return std::unexpected(fmt::format("the patch is empty; it must start with \"{}\"", kBegin));
  if (classify(lines[first].text).marker != Marker::begin) return fail(first, kBegin);
  // A patch of the begin marker alone fails here, with that same line named as the one that should
  // be the end.
  if (last - first < 2 || classify(lines[last - 1].text).marker != Marker::end) return fail(last - 1, kEnd);
  // Both markers are left out of the range. If nothing but blank lines lies between them, run
  // reports that there is no operation.
  return Parser(lines, first + 1, last - 1).run();
}

}  // namespace dev::patch
