// Multi-file patches in the V4A format: parsing, applying hunks to a text, and applying
// a whole patch to a space folder all or nothing.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace dev::v4a {

struct HunkLine {
  char kind;  // ' ' context, '-' removed, '+' added
  std::string text;
};

struct Hunk {
  std::string anchor;  // the text after "@@", a line to find before the hunk; may be empty
  std::vector<HunkLine> lines;
  bool atEnd = false;  // "*** End of File": the hunk ends where the file ends
};

enum class OpKind { add, remove, update };

struct FileOp {
  OpKind kind;
  std::string path;
  std::string moveTo;   // update only; empty when the file stays where it is
  std::string content;  // add only: the new file, every line ended by a line feed
  std::vector<Hunk> hunks;
};

// Parses a patch that starts with "*** Begin Patch" and ends with "*** End Patch".
// Carriage returns at line ends of the patch are ignored. Fails with a message naming
// the offending line for a missing marker, an unknown "***" line, a stray line, an
// update without hunks or with an empty hunk, and a patch without operations.
std::expected<std::vector<FileOp>, std::string> parsePatch(std::string_view text);

// Applies `hunks` in order to `content`. Each hunk's context and removed lines are
// looked for after the previous hunk: exactly first, then ignoring white space at the
// line ends, then ignoring it at both ends. A hunk of added lines only goes at the end.
// Context lines keep the file's own text; added lines take the file's line ends (CRLF
// files stay CRLF). The result always ends with a line feed unless it is empty.
// Fails with a message naming the hunk whose lines are not found.
std::expected<std::string, std::string> applyHunks(std::string_view content, const std::vector<Hunk>& hunks);

struct AppliedFile {
  std::string action;  // "add", "delete", "update" or "move"
  std::string path;
  std::string movedTo;
};

struct Outcome {
  std::vector<AppliedFile> files;
  int64_t changes = 0;  // hunks applied plus files added or deleted
};

// Applies the patch `text` to the space folder `root` (absolute, canonical). Every
// path is confined to the space. Nothing is written until every operation has been
// worked out in memory, and a write that fails midway is rolled back, so a patch is
// applied whole or not at all. Adding over an existing file and moving onto one
// replace it; updating or deleting a missing file, or deleting a folder, fails.
// Failures: INVALID_ARGUMENT (malformed patch), INVALID_PATH, NOT_FOUND (missing file
// or context), INTERNAL (a write failed and was undone).
std::expected<Outcome, ToolError> applyPatch(const std::filesystem::path& root, std::string_view text);

}  // namespace dev::v4a
