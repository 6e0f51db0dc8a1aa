// Multi-file patches in the V4A format: parsing, applying hunks to a text, and applying
// a whole patch to a space folder all or nothing.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "api/result.h"

namespace dev::patch {

// A line of the patch, kept so that a message can name it: 1-based number and text.
struct Source {
  size_t line = 0;
  std::string text;
};

// `line N "TEXT"`: how messages name a line of the patch.
std::string describe(const Source& source);

struct HunkLine {
  char kind;  // ' ' context, '-' removed, '+' added
  std::string text;
  Source source;
};

// The text of an "@@" line: a line of the file to find before the hunk.
struct Anchor {
  std::string text;
  Source source;
};

struct Hunk {
  // Found one after the other, each after the one before ("@@ class A" then "@@ def f"
  // finds `def f` inside `class A`); the hunk's lines are looked for after the last.
  std::vector<Anchor> anchors;
  std::vector<HunkLine> lines;
  bool atEnd = false;  // "*** End of File": the hunk ends where the file ends
};

enum class OpKind { add, remove, update };

struct FileOp {
  OpKind kind;
  std::string path;
  Source header;        // the "*** Add File:", "*** Delete File:" or "*** Update File:" line
  std::string moveTo;   // update only; empty when the file stays where it is
  Source moveHeader;    // the "*** Move to:" line, when there is one
  std::string content;  // add only: the new file, each line with the line end the patch gives it
  std::vector<Hunk> hunks;
};

// Parses a patch that starts with "*** Begin Patch" and ends with "*** End Patch".
// White space around any "***" line is allowed. Fails with a message naming the patch
// line that cannot be used (number and text) and the file it was meant for.
std::expected<std::vector<FileOp>, std::string> parsePatch(std::string_view text);

// Applies `hunks` in order to `content`. A hunk's anchors and then its context and
// removed lines are looked for after the previous hunk: exactly first (a "\r" before
// the line feed aside), then ignoring white space at the line ends, then ignoring it at
// both ends. A hunk of added lines only goes at the end. Context lines keep the file's
// own text; added lines take the file's line ends (CRLF files stay CRLF). The result
// always ends with a line feed unless it is empty. Fails with a message naming the
// patch line that was not found and where the file differs.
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
// or context), INTERNAL (a write failed and was undone). Messages name the file and
// the patch line at fault.
std::expected<Outcome, api::ToolError> applyPatch(const std::filesystem::path& root, std::string_view text);

}  // namespace dev::patch
