// V4A patch parsing and application.
#include "v4a.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include <fmt/format.h>

#include "lines.h"
#include "paths.h"
#include "staging.h"

namespace dev::v4a {

namespace fs = std::filesystem;

namespace {

// Turns patch text into file operations, works each one out in memory and commits them together at
// the end. parsePatch finds the outer markers and lets Parser build the list of FileOp; applyPatch
// then passes each in patch order to stageOp, which records new contents or removals in one shared
// FileSet. Updates go through applyHunks, where placeHunks first finds every hunk in the unchanged
// lines and the new text is assembled afterwards. An error at any step returns before the commit
// is reached.
constexpr std::string_view kBegin = "*** Begin Patch";
constexpr std::string_view kEnd = "*** End Patch";
constexpr std::string_view kAdd = "*** Add File: ";
constexpr std::string_view kDelete = "*** Delete File: ";
constexpr std::string_view kUpdate = "*** Update File: ";
constexpr std::string_view kMove = "*** Move to: ";
constexpr std::string_view kEndOfFile = "*** End of File";

std::string_view trimRight(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::string_view trim(std::string_view s) {
  s = trimRight(s);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  return s;
}

// The end-of-file marker shares the "*** " prefix but belongs to a hunk, so it must not end the
// section being parsed. A "*** Move to: " line does count as a header here, which is why
// parseUpdate takes it only directly below its own header.
bool isOperationHeader(std::string_view line) { return line.starts_with("*** ") && line != kEndOfFile; }

// Walks the lines between the begin and end markers.
class Parser {
 public:
  // `last` is exclusive and names the end marker's line. The lines are held by reference, so they
  // must outlive the parser.
  Parser(const std::vector<std::string_view>& lines, size_t first, size_t last)
      : lines_(lines), i_(first), last_(last) {}

  // Each section parser is entered with i_ on its header and leaves it on the next header or on
  // last_, so this loop moves i_ itself only over blank lines.
  std::expected<std::vector<FileOp>, std::string> run() {
    std::vector<FileOp> ops;
    while (i_ < last_) {
      std::string_view line = lines_[i_];
      if (trim(line).empty()) {
        ++i_;
        continue;
      }
      // A placeholder only: each branch below either replaces it or returns.
      std::expected<FileOp, std::string> op = std::unexpected("");
      if (line.starts_with(kAdd)) {
        op = parseAdd();
      } else if (line.starts_with(kDelete)) {
        op = parseDelete();
      } else if (line.starts_with(kUpdate)) {
        op = parseUpdate();
      } else {
        return std::unexpected(
            fmt::format("line {}: expected a file operation (\"*** Add File: \", "
                        "\"*** Delete File: \" or \"*** Update File: \"), got \"{}\"",
                        i_ + 1, line));
      }
      if (!op) return std::unexpected(op.error());
      ops.push_back(std::move(*op));
    }
    if (ops.empty()) return std::unexpected("the patch holds no file operation");
    return ops;
  }

 private:
  // The caller has already matched `prefix` on the current line. i_ moves on only when a path was
  // found, so the error still names the header line.
  std::expected<std::string, std::string> headerPath(std::string_view prefix) {
    std::string path(trim(lines_[i_].substr(prefix.size())));
    if (path.empty()) return std::unexpected(fmt::format("line {}: the path is missing", i_ + 1));
    ++i_;
    return path;
  }

  // "+a" and "+b" give "a\nb\n", and a lone "+" gives an empty line. A blank line without "+" is
  // an error, while a header with no lines below it makes an empty file.
  std::expected<FileOp, std::string> parseAdd() {
    auto path = headerPath(kAdd);
    if (!path) return std::unexpected(path.error());
    FileOp op{OpKind::add, *path, "", "", {}};
    for (; i_ < last_ && !isOperationHeader(lines_[i_]); ++i_) {
      if (!lines_[i_].starts_with('+')) {
        return std::unexpected(fmt::format(
            "line {}: every line of an added file must start with \"+\", got \"{}\"", i_ + 1, lines_[i_]));
      }
      op.content.append(lines_[i_].substr(1)).push_back('\n');
    }
    return op;
  }

  std::expected<FileOp, std::string> parseDelete() {
    auto path = headerPath(kDelete);
    if (!path) return std::unexpected(path.error());
    for (; i_ < last_ && !isOperationHeader(lines_[i_]); ++i_) {
      if (!trim(lines_[i_]).empty()) {
        return std::unexpected(
            fmt::format("line {}: unexpected line after \"*** Delete File: {}\"", i_ + 1, *path));
      }
    }
    return FileOp{OpKind::remove, *path, "", "", {}};
  }

  std::expected<FileOp, std::string> parseUpdate() {
    // Saved now because headerPath moves i_ on, and the check for missing hunks runs only after
    // the whole section is read.
    const size_t headerLine = i_ + 1;
    auto path = headerPath(kUpdate);
    if (!path) return std::unexpected(path.error());
    FileOp op{OpKind::update, *path, "", "", {}};
    if (i_ < last_ && lines_[i_].starts_with(kMove)) {
      auto dest = headerPath(kMove);
      if (!dest) return std::unexpected(dest.error());
      op.moveTo = *dest;
    }
    for (; i_ < last_ && !isOperationHeader(lines_[i_]); ++i_) {
      std::string_view line = lines_[i_];
      if (line.starts_with("@@")) {
        op.hunks.push_back(Hunk{std::string(trim(line.substr(2))), {}, false});
      } else if (line == kEndOfFile) {
        if (op.hunks.empty())
          return std::unexpected(fmt::format("line {}: \"{}\" outside a hunk", i_ + 1, kEndOfFile));
        // Marks the latest hunk, so the marker has to follow the "@@" line or the hunk lines it
        // applies to.
        op.hunks.back().atEnd = true;
      } else if (line.empty()) {
        // Editors strip the lone space of an empty context line.
        if (!op.hunks.empty()) op.hunks.back().lines.push_back({' ', ""});
      } else if (line[0] == ' ' || line[0] == '-' || line[0] == '+') {
        // The first hunk may start without its "@@" line.
        if (op.hunks.empty()) op.hunks.push_back(Hunk{});
        op.hunks.back().lines.push_back({line[0], std::string(line.substr(1))});
      } else {
        return std::unexpected(fmt::format(
            "line {}: a hunk line must start with \" \", \"-\" or \"+\", got \"{}\"", i_ + 1, line));
      }
    }
    if (op.hunks.empty()) {
      return std::unexpected(
          fmt::format("line {}: \"*** Update File: {}\" has no hunk", headerLine, op.path));
    }
    // Can only be checked once the section is complete, since an "@@" line opens its hunk before
    // any lines arrive. Two "@@" lines in a row end up here.
    for (const Hunk& h : op.hunks) {
      if (h.lines.empty()) return std::unexpected(fmt::format("an empty hunk in the update of {}", op.path));
    }
    return op;
  }

  const std::vector<std::string_view>& lines_;
  size_t i_;
  const size_t last_;
};

// How strictly a file line must equal a patch line; tried from strict to loose.
enum class Match { exact, trimEnd, trimBoth };

// The looser levels also let CRLF files match: their lines keep the carriage return, so "x\r"
// differs from the patch's "x" until trimRight drops it as white space.
bool linesEqual(std::string_view fileLine, std::string_view patchLine, Match how) {
  switch (how) {
    case Match::exact:
      return fileLine == patchLine;
    case Match::trimEnd:
      return trimRight(fileLine) == trimRight(patchLine);
    case Match::trimBoth:
      return trim(fileLine) == trim(patchLine);
  }
  return false;
}

// Does no bounds check: the caller must ensure that `at` plus the pattern's size stays within
// `lines`. seek does so by never going past lastStart.
bool matchesAt(const std::vector<std::string>& lines, const std::vector<std::string>& pattern, size_t at,
               Match how) {
  for (size_t k = 0; k < pattern.size(); ++k) {
    if (!linesEqual(lines[at + k], pattern[k], how)) return false;
  }
  return true;
}

// Where `pattern` occurs in `lines` at or after `from`. With `atEnd` the position that
// ends the file is preferred.
std::optional<size_t> seek(const std::vector<std::string>& lines, const std::vector<std::string>& pattern,
                           size_t from, bool atEnd) {
  // Guards the unsigned subtraction below, which would wrap around for a pattern longer than the
  // file.
  if (pattern.size() > lines.size()) return std::nullopt;
  const size_t lastStart = lines.size() - pattern.size();
  if (from > lastStart) return std::nullopt;
  // Strictness is the outer loop, so an exact match far down wins over a loose one nearer to
  // `from`. With 10 lines and a pattern of 3, lastStart is 7; `atEnd` tries 7 first at each level,
  // then scans forward as usual.
  for (Match how : {Match::exact, Match::trimEnd, Match::trimBoth}) {
    if (atEnd && matchesAt(lines, pattern, lastStart, how)) return lastStart;
    for (size_t at = from; at <= lastStart; ++at) {
      if (matchesAt(lines, pattern, at, how)) return at;
    }
  }
  return std::nullopt;
}

// Positions are zero-based indexes into the original lines, not into the output being built. The
// hunk is borrowed from the caller's vector, which must outlive the placement.
struct Placement {
  size_t start;
  size_t oldCount;  // file lines the hunk replaces
  const Hunk* hunk;
};

std::string describeLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += "\n  " + l;
  return out;
}

// The cursor only moves forward, so each search starts below the previous match, and repeated
// blocks of equal text are taken in patch order.
std::expected<std::vector<Placement>, std::string> placeHunks(const std::vector<std::string>& lines,
                                                              const std::vector<Hunk>& hunks) {
  std::vector<Placement> placements;
  size_t cursor = 0;
  for (size_t h = 0; h < hunks.size(); ++h) {
    const Hunk& hunk = hunks[h];
    if (!hunk.anchor.empty()) {
      auto at = seek(lines, {hunk.anchor}, cursor, false);
      if (!at)
        return std::unexpected(
            fmt::format("hunk {}: the line \"{}\" after @@ was not found", h + 1, hunk.anchor));
      // The search resumes below the anchor: an anchor found at index 4 sets the cursor to 5, so
      // the hunk's own lines cannot include that anchor line.
      cursor = *at + 1;
    }
    // Context and removed lines together form one block that must stand in the file without gaps.
    std::vector<std::string> old;
    for (const HunkLine& l : hunk.lines) {
      if (l.kind != '+') old.push_back(l.text);
    }
    // With nothing to look for, the hunk goes after the last line and replaces none. The cursor
    // stays put, so later hunks can still match earlier text.
    if (old.empty()) {
      placements.push_back({lines.size(), 0, &hunk});
      continue;
    }
    auto at = seek(lines, old, cursor, hunk.atEnd);
    if (!at && old.back().empty()) {
      // A trailing empty context line often stands for the end of the file.
      old.pop_back();
      // For the one-line file "a", the old lines "a" and "" do not fit, but "a" alone matches at
      // 0. The placement then counts one old line fewer than the hunk holds, which applyHunks
      // allows for.
      at = seek(lines, old, cursor, hunk.atEnd);
    }
    if (!at)
      return std::unexpected(
          fmt::format("hunk {}: these lines were not found:{}", h + 1, describeLines(old)));
    placements.push_back({*at, old.size(), &hunk});
    cursor = *at + old.size();
  }
  // A hunk of added lines sits at the end even when later hunks match above it, while applyHunks
  // needs rising positions. Stability keeps several such hunks in patch order.
  std::stable_sort(placements.begin(), placements.end(),
                   [](const Placement& a, const Placement& b) { return a.start < b.start; });
  return placements;
}

// A final line feed adds no empty line: "a\nb\n" and "a\nb" both give two lines, and empty content
// gives none. Carriage returns stay part of the line.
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

std::expected<std::vector<FileOp>, std::string> parsePatch(std::string_view text) {
  const std::vector<std::string_view> lines = splitLines(text);
  size_t first = 0, last = lines.size();
  while (first < last && trim(lines[first]).empty()) ++first;
  while (last > first && trim(lines[last - 1]).empty()) --last;
  if (first == last || trim(lines[first]) != kBegin) {
    return std::unexpected(fmt::format("the patch must start with \"{}\"", kBegin));
  }
  // Two lines are the minimum, which keeps the range given to Parser valid. A patch of markers
  // alone gets through here and is refused by run() for holding no operation.
  if (last - first < 2 || trim(lines[last - 1]) != kEnd) {
    return std::unexpected(fmt::format("the patch must end with \"{}\"", kEnd));
  }
  // The full list is passed with bounds, not a slice, so error messages count from the first line
  // of the patch text.
  return Parser(lines, first + 1, last - 1).run();
}

std::expected<std::string, std::string> applyHunks(std::string_view content, const std::vector<Hunk>& hunks) {
  const std::vector<std::string> lines = splitFileLines(content);
  // The first line alone decides for the whole file; an empty file gets plain line feeds.
  const bool crlf = !lines.empty() && lines.front().ends_with('\r');
  auto placements = placeHunks(lines, hunks);
  if (!placements) return std::unexpected(placements.error());

  std::vector<std::string> out;
  size_t pos = 0;
  // For lines a, b, c and the hunk " a", "-b", "+x", start is 0 and oldCount 2: a is copied, b
  // skipped, x added, and pos becomes 2. The tail then adds c, giving "a\nx\nc\n".
  for (const Placement& p : *placements) {
    // Also keeps the copy below from getting a reversed range. Equality is fine: a hunk may begin
    // right where the previous one ended.
    if (p.start < pos) return std::unexpected("two hunks change the same lines");
    out.insert(out.end(), lines.begin() + static_cast<ptrdiff_t>(pos),
               lines.begin() + static_cast<ptrdiff_t>(p.start));
    size_t used = 0;
    for (const HunkLine& l : p.hunk->lines) {
      if (l.kind == '+') {
        out.push_back(crlf ? l.text + '\r' : l.text);
      } else if (used < p.oldCount) {
        // Copies the file's line, not the patch's, so a loose match does not alter its white
        // space. Once oldCount lines are used, the blank line dropped by placeHunks is passed
        // over.
        if (l.kind == ' ') out.push_back(lines[p.start + used]);
        ++used;
      }
    }
    pos = p.start + p.oldCount;
  }
  out.insert(out.end(), lines.begin() + static_cast<ptrdiff_t>(pos), lines.end());

  std::string result;
  // Every line is ended here, so a file that lacked a final line feed gains one.
  for (const std::string& l : out) result.append(l).push_back('\n');
  return result;
}

namespace {

ToolError missingFile(const std::string& verb, const std::string& path) {
  return ToolError{kNotFound, fmt::format("cannot {} {}: no such file", verb, path)};
}

std::expected<void, ToolError> stageOp(const fs::path& root, staging::FileSet& staging, const FileOp& op,
                                       Outcome& outcome) {
  const paths::Follow follow = op.kind == OpKind::remove ? paths::Follow::parentOnly : paths::Follow::all;
  auto target = paths::resolveInside(root, op.path, follow);
  if (!target) return std::unexpected(target.error());
  // The result has two layers: an error, or an optional text that is empty when the file is
  // missing. An add checks only for the error, which is why it may replace an existing file.
  auto before = staging.current(*target, op.path, op.kind == OpKind::remove);
  if (!before) return std::unexpected(before.error());

  switch (op.kind) {
    case OpKind::add:
      staging.stage(*target, op.content);
      outcome.files.push_back({"add", op.path, ""});
      outcome.changes += 1;
      return {};
    case OpKind::remove:
      if (!*before) return std::unexpected(missingFile("delete", op.path));
      // Staging no content means removal; a move uses the same form for its source.
      staging.stage(*target, std::nullopt);
      outcome.files.push_back({"delete", op.path, ""});
      outcome.changes += 1;
      return {};
    case OpKind::update:
      break;
  }
  if (!*before) return std::unexpected(missingFile("update", op.path));
  auto updated = applyHunks(**before, op.hunks);
  if (!updated) {
    return std::unexpected(
        ToolError{kNotFound,
                  fmt::format("cannot update {}: {}", op.path, updated.error()),
                  {{"hint", "read the file again; context and removed lines must match it"}}});
  }
  // Counts hunks, so an update with three hunks adds 3 and a move adds nothing of its own.
  outcome.changes += static_cast<int64_t>(op.hunks.size());
  if (op.moveTo.empty()) {
    staging.stage(*target, std::move(*updated));
    outcome.files.push_back({"update", op.path, ""});
    return {};
  }
  auto dest = paths::resolveInside(root, op.moveTo);
  if (!dest) return std::unexpected(dest.error());
  // An existing file at the destination is replaced; a folder there is refused.
  if (auto destBefore = staging.current(*dest, op.moveTo, false); !destBefore) {
    return std::unexpected(destBefore.error());
  }
  // If both paths resolve to the same file, the removal is skipped and the file just gets its new
  // text.
  if (*dest != *target) staging.stage(*target, std::nullopt);
  staging.stage(*dest, std::move(*updated));
  outcome.files.push_back({"move", op.path, op.moveTo});
  return {};
}

}  // namespace

std::expected<Outcome, ToolError> applyPatch(const fs::path& root, std::string_view text) {
  auto ops = parsePatch(text);
  if (!ops) {
    return std::unexpected(ToolError{kInvalidArgument,
                                     "invalid patch: " + ops.error(),
                                     {{"hint",
                                       "a patch starts with \"*** Begin Patch\", ends with \"*** End Patch\" "
                                       "and holds Add File, Delete File or Update File sections"}}});
  }
  // One set serves the whole patch, so the commit below covers all operations together.
  staging::FileSet staging;
  Outcome outcome;
  for (const FileOp& op : *ops) {
    if (auto ok = stageOp(root, staging, op, outcome); !ok) return std::unexpected(ok.error());
  }
  if (auto ok = staging.commit(); !ok) return std::unexpected(ok.error());
  return outcome;
}

}  // namespace dev::v4a
