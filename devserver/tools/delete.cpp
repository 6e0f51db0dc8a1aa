// Planning and carrying out batch deletions.
#include "tools/delete.h"

#include <system_error>

#include <fmt/format.h>

#include "api/fields.h"
#include "api/result.h"
#include "files/paths.h"

namespace dev::tools {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Deletes a batch of paths in two phases, so that a dry run can report the plan alone. deleteBatch
// reads the payload, planDelete resolves each path and settles overlaps, applyDelete removes what
// is left, and deleteAnswer builds the JSON. The entries carry the state between the phases:
// applyDelete acts only on the status "would_delete", and an empty target marks an entry that
// removes nothing itself.
int64_t countEntries(const fs::path& target) {
  std::error_code ec;
  int64_t count = 1;
  if (fs::is_directory(fs::symlink_status(target, ec))) {
    for (fs::recursive_directory_iterator it(target, ec), end; !ec && it != end; it.increment(ec)) ++count;
  }
  return count;
}

// Leaves success false and the target empty, so a failed entry never covers another one.
DeleteEntry failed(const std::string& path, const std::string& code, const std::string& message) {
  DeleteEntry e;
  e.path = path;
  e.status = "error";
  e.errorCode = code;
  e.error = message;
  return e;
}

DeleteEntry planOne(const fs::path& root, const std::string& path) {
  auto target = files::resolveInside(root, path, files::Follow::parentOnly);
  if (!target) return failed(path, target.error().code, target.error().message);
  if (*target == root) return failed(path, api::kInvalidPath, "the space root itself cannot be deleted");
  std::error_code ec;
  // Looks at the link itself, so a link whose destination is gone can still be deleted.
  if (!fs::exists(fs::symlink_status(*target, ec)))
    return failed(path, api::kNotFound, fmt::format("not found: {}", path));
  DeleteEntry e;
  e.path = path;
  e.status = "would_delete";
  e.success = true;
  e.deletedCount = countEntries(*target);
  e.target = *target;
  return e;
}

// Whether `inner` goes with `outer` when `outer` is deleted. Of two equal paths the
// earlier one does the work.
bool coveredBy(const DeleteEntry& inner, size_t innerIndex, const DeleteEntry& outer, size_t outerIndex) {
  if (outer.target.empty() || &inner == &outer) return false;
  // Without the index test two equal paths would cover each other and neither would be removed.
  if (inner.target == outer.target) return outerIndex < innerIndex;
  std::error_code ec;
  // Only a real folder takes its contents along; removing a link leaves what it points to in
  // place.
  return fs::is_directory(fs::symlink_status(outer.target, ec)) &&
         files::isInside(outer.target, inner.target);
}

}  // namespace

std::vector<DeleteEntry> planDelete(const fs::path& root, const std::vector<std::string>& requested) {
  std::vector<DeleteEntry> entries;
  for (const std::string& path : requested) entries.push_back(planOne(root, path));
  // Kept apart from the entries so that every comparison sees all the resolved targets, whatever
  // the order of the batch.
  std::vector<bool> covered(entries.size(), false);
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].target.empty()) continue;
    for (size_t j = 0; j < entries.size() && !covered[i]; ++j)
      covered[i] = coveredBy(entries[i], i, entries[j], j);
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!covered[i]) continue;
    entries[i].status = "included_in_parent";
    // Zero keeps the total from counting twice: a folder with three files plus one of those files
    // gives 4 + 0. The entry still counts as a success.
    entries[i].deletedCount = 0;
    entries[i].target.clear();
  }
  return entries;
}

void applyDelete(std::vector<DeleteEntry>& planned) {
  for (DeleteEntry& e : planned) {
    if (e.status != "would_delete") continue;
    std::error_code ec;
    // The number actually removed replaces the planned one, as the folder may have changed since.
    const std::uintmax_t removed = fs::remove_all(e.target, ec);
    if (ec) {
      // One failure does not stop the batch; the later entries are still tried.
      e = failed(e.path, api::kInternal, fmt::format("cannot delete {}: {}", e.path, ec.message()));
      continue;
    }
    e.status = "deleted";
    e.deletedCount = static_cast<int64_t>(removed);
  }
}

json deleteAnswer(const std::vector<DeleteEntry>& entries, bool dryRun) {
  json results = json::array();
  // Stays true for an empty list, which answers success with zero totals.
  bool allOk = true;
  int64_t total = 0;
  for (const DeleteEntry& e : entries) {
    json r = {
        {"path", e.path}, {"status", e.status}, {"deleted_count", e.deletedCount}, {"success", e.success}};
    if (!e.success) {
      r["error"] = e.error;
      r["error_code"] = e.errorCode;
    }
    allOk = allOk && e.success;
    total += e.deletedCount;
    results.push_back(std::move(r));
  }
  return {{"success", allOk},
          {"dry_run", dryRun},
          {"total", entries.size()},
          {"deleted_count", total},
          {"results", results}};
}

json deleteBatch(const spaces::Space& space, const json& body) {
  api::Fields f(body);
  const std::vector<std::string> paths = f.texts("paths");
  const bool dryRun = f.flag("dry_run");
  if (!f.has("paths")) f.fail("paths is required");
  // Comes before planning, so a payload with a recorded field error deletes nothing.
  if (f.error()) return api::failureResult(*f.error());
  std::vector<DeleteEntry> entries = planDelete(space.root, paths);
  if (!dryRun) applyDelete(entries);
  return deleteAnswer(entries, dryRun);
}

}  // namespace dev::tools
