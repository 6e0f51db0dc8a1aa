// Applying a V4A patch to a space, all or nothing.
#include "patch/v4a.h"

#include <fmt/format.h>

#include "files/paths.h"
#include "files/staging.h"

namespace dev::patch {

namespace fs = std::filesystem;

namespace {

// Turns patch text into file changes that are staged in memory and then committed together.
// applyPatch parses the text and hands the operations, in patch order, to stageOp, which resolves
// each path inside the root, asks the shared FileSet for the file's present state and stages new
// content or a deletion there. The order matters, since a later operation builds on what earlier
// ones staged. The first failure returns before the commit, and the outcome gathered along the way
// is handed out only once the commit succeeds.
std::string_view verb(OpKind kind) {
  switch (kind) {
    case OpKind::add:
      return "add";
    case OpKind::remove:
      return "delete";
    case OpKind::update:
      break;
  }
  return "update";
}

// `cannot VERB PATH: line N "TEXT": PROBLEM`, keeping the code and extra keys of `cause`.
api::ToolError opError(const FileOp& op, const Source& where, api::ToolError cause) {
  cause.message = fmt::format("cannot {} {}: {}: {}", verb(op.kind), op.path, describe(where), cause.message);
  return cause;
}

// Works out `op` against the changes staged so far and stages its result.
std::expected<void, api::ToolError> stageOp(const fs::path& root, files::FileSet& staging, const FileOp& op,
                                            Outcome& outcome) {
  auto fail = [&](const Source& where, api::ToolError cause) {
    return std::unexpected(opError(op, where, cause));
  };
  const files::Follow follow = op.kind == OpKind::remove ? files::Follow::parentOnly : files::Follow::all;
  auto target = files::resolveInside(root, op.path, follow);
  if (!target) return fail(op.header, target.error());
  // The result has two layers: an error when the path cannot be used, and an empty optional when
  // no file is there. An add ignores the second, while delete and update turn it into NOT_FOUND.
  auto before = staging.current(*target, op.path, op.kind == OpKind::remove);
  if (!before) return fail(op.header, before.error());

  switch (op.kind) {
    case OpKind::add:
      staging.stage(*target, op.content);
      outcome.files.push_back({"add", op.path, ""});
      outcome.changes += 1;
      return {};
    case OpKind::remove:
      if (!*before) return fail(op.header, {api::kNotFound, "no such file"});
      staging.stage(*target, std::nullopt);
      outcome.files.push_back({"delete", op.path, ""});
      outcome.changes += 1;
      return {};
    case OpKind::update:
      break;
  }
  if (!*before) return fail(op.header, {api::kNotFound, "no such file"});
  auto updated = applyHunks(**before, op.hunks);
  // This error skips `fail` because the text from applyHunks already names the patch line that did
  // not match; `fail` would put the header line in front of it.
  if (!updated) {
    return std::unexpected(
        api::ToolError{api::kNotFound,
                       fmt::format("cannot update {}: {}", op.path, updated.error()),
                       {{"hint", "read the file again; context and removed lines must match it"}}});
  }
  // Hunks are counted whether or not the file moves, and the move itself adds nothing: an add plus
  // a move with 3 hunks makes 4 changes.
  outcome.changes += static_cast<int64_t>(op.hunks.size());
  if (op.moveTo.empty()) {
    staging.stage(*target, std::move(*updated));
    outcome.files.push_back({"update", op.path, ""});
    return {};
  }
  auto dest = files::resolveInside(root, op.moveTo);
  if (!dest) return fail(op.moveHeader, dest.error());
  // An existing file at the destination is replaced; a folder there is refused.
  if (auto destBefore = staging.current(*dest, op.moveTo, false); !destBefore)
    return fail(op.moveHeader, destBefore.error());
  // When the destination resolves to the source itself, no deletion is staged and the file just
  // gets its new content, though the outcome still says "move".
  if (*dest != *target) staging.stage(*target, std::nullopt);
  staging.stage(*dest, std::move(*updated));
  outcome.files.push_back({"move", op.path, op.moveTo});
  return {};
}

}  // namespace

std::expected<Outcome, api::ToolError> applyPatch(const fs::path& root, std::string_view text) {
  auto ops = parsePatch(text);
  if (!ops) {
    return std::unexpected(
        api::ToolError{api::kInvalidArgument,
                       "invalid patch: " + ops.error(),
                       {{"hint",
                         "a patch starts with \"*** Begin Patch\", ends with \"*** End Patch\" "
                         "and holds Add File, Delete File or Update File sections"}}});
  }
  files::FileSet staging;
  Outcome outcome;
  for (const FileOp& op : *ops) {
    if (auto ok = stageOp(root, staging, op, outcome); !ok) return std::unexpected(ok.error());
  }
  if (auto ok = staging.commit(); !ok) return std::unexpected(ok.error());
  return outcome;
}

}  // namespace dev::patch
