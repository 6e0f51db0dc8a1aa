// Previews and summaries of the bulk upload and delete commands.
#include "render/transfer.h"

#include <fmt/format.h>

#include "result/fields.h"
#include "text/display_width.h"
#include "text/format.h"

namespace vx::render {

namespace {

using result::array;
using result::is;
using result::isTrue;
using result::Kind;
using result::number;
using result::object;
using result::text;
using result::truncToInt64;
using text::padRight;

// Prints what a bulk upload or delete would do, or has done, as lines of text on a Writer. The
// previews and summaries walk their entries once, writing a line and adding to local counters as
// they go, so the totals come last. Upload plans arrive as typed structs, while results of the
// service are JSON read through field helpers that give a default for a missing or mistyped key.
// No state is kept between calls. Byte sums and reported item counts go through one wrapping
// addition, and sizes through one formatter.
constexpr int64_t kKiB = int64_t{1} << 10;
constexpr int64_t kMiB = int64_t{1} << 20;
constexpr int64_t kGiB = int64_t{1} << 30;

// Sizes and counts can sit at the int64 limits (counts saturate when truncated); adding them up
// wraps like two's complement instead of overflowing.
void addWrapping(int64_t& sum, int64_t v) {
  // Unsigned addition is defined modulo 2^64, where signed overflow would be undefined: the int64
  // maximum plus 1 becomes the int64 minimum.
  sum = static_cast<int64_t>(static_cast<uint64_t>(sum) + static_cast<uint64_t>(v));
}

}  // namespace

std::string formatSize(int64_t size) {
  // The unit is chosen before rounding, largest first, so 1048575 bytes stays below the MB step
  // and reads "1024.0 KB".
  if (size >= kGiB)
    return text::formatFixed(static_cast<double>(size) / static_cast<double>(kGiB), 1) + " GB";
  if (size >= kMiB)
    return text::formatFixed(static_cast<double>(size) / static_cast<double>(kMiB), 1) + " MB";
  // Whole bytes need no decimal. Negative sizes, which a wrapped total can produce, also end here
  // and print as they are, such as "-5 B".
  if (size < kKiB) return fmt::format("{} B", size);
  return text::formatFixed(static_cast<double>(size) / static_cast<double>(kKiB), 1) + " KB";
}

void UploadPreview(Writer& w, const std::vector<PlannedFile>& files, const std::string& spaceID,
                   const std::string& destDir, int64_t skipped, const std::vector<SkippedFile>& explained) {
  w.write(fmt::format("Upload preview for {}/{}:\n\n", spaceID, destDir));
  int64_t total = 0;
  for (const PlannedFile& f : files) {
    w.write(fmt::format("  {} {}\n", padRight(f.relPath, 40), formatSize(f.size)));
    addWrapping(total, f.size);
  }
  w.write(fmt::format("\nTotal: {}\n", formatSize(total)));
  if (skipped >= 1) w.write(fmt::format("Skipped: {} items\n", skipped));
  for (const SkippedFile& f : explained) w.write(fmt::format("  {} {}\n", padRight(f.relPath, 40), f.reason));
}

void UploadSkipWarnings(Writer& w, const std::vector<SkippedFile>& explained) {
  for (const SkippedFile& f : explained)
    w.write(fmt::format("warning: skipped {}: {}\n", f.relPath, f.reason));
}

void UploadSummary(Writer& w, const nlohmann::json& result) {
  w.write("\n");
  int64_t uploaded = 0, overwritten = 0, conflicts = 0, failed = 0;
  for (const nlohmann::json& r : array(result, "results")) {
    // An entry that is not an object gets no line and enters none of the four counters.
    if (!is(r, Kind::Object)) continue;
    const std::string path = padRight(text(r, "relative_path"), 36);
    const bool success = isTrue(r, "success");
    if (success) {
      // A missing file object or size reads as 0 and prints "0 B".
      const std::string size = formatSize(truncToInt64(number(object(r, "file"), "file_size")));
      if (isTrue(r, "overwritten")) {
        w.write(fmt::format("  ~ {} {} [overwritten]\n", path, size));
        ++overwritten;
      } else {
        w.write(fmt::format("  + {} {}\n", path, size));
        ++uploaded;
      }
    } else if (number(r, "status_code") == 409) {
      w.write(fmt::format("  ! {} [conflict]\n", path));
      ++conflicts;
    } else {
      w.write(fmt::format("  x {} [error: {}]\n", path, text(r, "error")));
      ++failed;
    }
  }
  w.write("\n");
  w.write("Summary:\n");
  // Taken from the service, not summed from the counters below, so the two can differ.
  w.write(fmt::format("  Total:       {}\n", truncToInt64(number(result, "total"))));
  w.write(fmt::format("  Uploaded:    {}\n", uploaded));
  w.write(fmt::format("  Overwritten: {}\n", overwritten));
  w.write(fmt::format("  Conflicts:   {}\n", conflicts));
  w.write(fmt::format("  Failed:      {}\n", failed));
}

void DeletePreview(Writer& w, const nlohmann::json& result, const std::string& spaceRoot) {
  w.write(fmt::format("Delete preview for {}:\n\n", spaceRoot));
  const nlohmann::json& results = array(result, "results");
  int64_t items = 0;
  for (const nlohmann::json& r : results) {
    if (!is(r, Kind::Object)) continue;
    const std::string path = padRight(text(r, "path"), 40);
    const int64_t count = truncToInt64(number(r, "deleted_count"));
    // Tested before the count, because the parent's count already covers this path; adding it here
    // would count it twice.
    if (text(r, "status") == "included_in_parent") {
      w.write(fmt::format("  {} [included in parent deletion]\n", path));
    } else if (count > 1) {
      w.write(fmt::format("  {} folder ({} items)\n", path, count));
      addWrapping(items, count);
    } else {
      w.write(fmt::format("  {} file\n", path));
      // A count of 0 or 1, a missing one included, adds one item. A folder of 5, a path included
      // in it and a single file give "3 paths (6 items including children)".
      items += 1;
    }
  }
  w.write(fmt::format("\nTotal: {} paths ({} items including children)\n", results.size(), items));
}

void DeleteSummary(Writer& w, const nlohmann::json& result) {
  w.write("\n");
  const nlohmann::json& results = array(result, "results");
  int64_t deleted = 0, included = 0, failed = 0, removed = 0;
  for (const nlohmann::json& r : results) {
    if (!is(r, Kind::Object)) continue;
    const std::string path = padRight(text(r, "path"), 36);
    const int64_t count = truncToInt64(number(r, "deleted_count"));
    // Comes before the success test, so an included path is never counted as deleted, even when
    // its entry also reports success.
    if (text(r, "status") == "included_in_parent") {
      w.write(fmt::format("  ~ {} [included in parent]\n", path));
      ++included;
    } else if (isTrue(r, "success")) {
      if (count > 1) {
        w.write(fmt::format("  - {} folder ({} items)\n", path, count));
      } else {
        w.write(fmt::format("  - {} file\n", path));
      }
      ++deleted;
      // Adds the count as reported: unlike in the preview, a missing one adds 0, though the path
      // still counts as deleted.
      addWrapping(removed, count);
    } else {
      w.write(fmt::format("  x {} [error: {}]\n", path, text(r, "error")));
      ++failed;
    }
  }
  w.write("\n");
  w.write("Summary:\n");
  // Counts all entries, also those skipped above for not being objects, so it can exceed the sum
  // of the three outcomes.
  w.write(fmt::format("  Paths requested: {}\n", results.size()));
  w.write(fmt::format("  Deleted:         {}\n", deleted));
  w.write(fmt::format("  Included:        {}\n", included));
  w.write(fmt::format("  Failed:          {}\n", failed));
  w.write(fmt::format("  Items removed:   {}\n", removed));
}

}  // namespace vx::render
