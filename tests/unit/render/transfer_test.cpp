// Tests of the upload and delete previews and summaries.
#include "render/transfer.h"

#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "base/writer.h"

namespace vx::render {
namespace {

using nlohmann::json;

// The whole text of `ls`, each line followed by a line feed.
std::string lines(std::initializer_list<std::string> ls) {
  std::string text;
  // Each element gets its line feed, the last one too, so an empty string in the list stands for a
  // blank line and the expected text ends with a line feed.
  for (const std::string& l : ls) text += l + "\n";
  return text;
}

// An ASCII `s` filled with spaces to `width` characters.
std::string col(std::string_view s, size_t width) {
  // The test on `width` keeps the unsigned subtraction from wrapping: text longer than `width`
  // gets no fill and is not cut. The size is counted in bytes, so a name outside ASCII would get
  // too few spaces here.
  return std::string(s) + std::string(width > s.size() ? width - s.size() : 0, ' ');
}

// The unit is picked from the exact size before rounding: 1048575 is one byte short of a megabyte,
// so it stays in KB, where 1023.999 rounds up to "1024.0 KB". GB is the last unit, so 2^40 bytes
// read "1024.0 GB", and a negative size stays in plain bytes.
TEST(FormatSize, UsesBinaryMultiplesWithOneDecimal) {
  struct Case {
    int64_t size;
    std::string want;
  };
  const Case cases[] = {
      {0, "0 B"},
      {1023, "1023 B"},
      {-5, "-5 B"},
      {1024, "1.0 KB"},
      {1280, "1.2 KB"},  // 1.25: the tie goes to the even digit
      {1536, "1.5 KB"},
      {1792, "1.8 KB"},  // 1.75
      {1048575, "1024.0 KB"},
      {1048576, "1.0 MB"},
      {1073741823, "1024.0 MB"},
      {1073741824, "1.0 GB"},
      {int64_t{1} << 40, "1024.0 GB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    EXPECT_EQ(formatSize(c.size), c.want);
  }
}

TEST(UploadPreview, ListsThePlan) {
  // The sizes add up to 1290 bytes, and 1290 / 1024 = 1.26 gives the "1.3 KB" of the total: the
  // bytes are summed, then formatted once. The third path has 48 characters, more than the column
  // of 40, and must come out whole with a single space before its size.
  const std::vector<PlannedFile> files = {
      {"docs/a.md", 1280},
      {"中文.txt", 10},
      {"a/very/long/path/that/goes/beyond/forty/chars.md", 0},
  };
  // The second name has 6 code points in 10 bytes, so it takes 34 spaces to reach 40; `col` would
  // count the bytes and add only 30.
  const std::string plan = lines({
      "Upload preview for team//:",
      "",
      "  " + col("docs/a.md", 40) + " 1.2 KB",
      "  中文.txt" + std::string(34, ' ') + " 10 B",  // padded by code points, not columns
      "  a/very/long/path/that/goes/beyond/forty/chars.md 0 B",
      "",
      "Total: 1.3 KB",
  });
  const std::vector<SkippedFile> links = {
      {"docs/secret", "link to a file outside docs"},
      {"docs/a/very/long/link/name/beyond/forty/chars", "link to a folder"},
  };
  struct Case {
    const char* name;
    // The count is handed over apart from the list of reasons, so it may be larger: the last case
    // skips 3 items but explains 2, and the summary line must say 3.
    int64_t skipped;
    std::vector<SkippedFile> explained;
    std::string want;
    std::string warnings;  // what an upload that shows no preview says instead
  };
  // With nothing skipped the "Skipped" line is left out altogether rather than showing a zero, and
  // without reasons only the count appears.
  const Case cases[] = {
      {"NothingSkipped", 0, {}, plan, ""},
      {"Skipped", 2, {}, plan + "Skipped: 2 items\n", ""},
      {"LinksNamedWithTheirReasons", 3, links,
       plan + lines({
                  "Skipped: 3 items",
                  "  " + col("docs/secret", 40) + " link to a file outside docs",
                  "  docs/a/very/long/link/name/beyond/forty/chars link to a folder",
              }),
       lines({
           "warning: skipped docs/secret: link to a file outside docs",
           "warning: skipped docs/a/very/long/link/name/beyond/forty/chars: link to a folder",
       })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StringWriter w;
    UploadPreview(w, files, "team", "/", c.skipped, c.explained);
    EXPECT_EQ(w.text(), c.want);
    // A second writer keeps the two outputs apart. The warnings depend on the explained entries
    // alone, so the "Skipped" case, with a count of 2 and no reasons, must print no warning.
    StringWriter warnings;
    UploadSkipWarnings(warnings, c.explained);
    EXPECT_EQ(warnings.text(), c.warnings);
  }
}

TEST(UploadSummary, PicksOneLineAndCounterPerEntry) {
  struct Case {
    const char* name;
    const char* result;
    std::string want;
  };
  // An entry is a success only if "success" is the boolean true, so the string "true" of f.md
  // counts as failed. Status 409 makes d.md a conflict, and its error text is not shown. A
  // fractional size is cut, not rounded (10.9 to 10 B), and a missing "file" gives 0 B. The string
  // at the end gets neither a row nor a counter: 2 + 1 + 1 + 2 make 6, while the total of 9 is
  // copied from the result.
  const Case cases[] = {
      {"Mixed",
       R"({"total": 9, "results": [
           {"success": true, "overwritten": true, "relative_path": "a.md", "file": {"file_size": 2048}},
           {"success": true, "overwritten": false, "relative_path": "b.md", "file": {"file_size": 10.9}},
           {"success": true, "relative_path": "c.md"},
           {"success": false, "status_code": 409, "error": "exists", "relative_path": "d.md"},
           {"success": false, "status_code": 500, "relative_path": "e.md"},
           {"success": "true", "error": "denied", "relative_path": "f.md"},
           "not an entry"]})",
       lines({
           "",
           "  ~ " + col("a.md", 36) + " 2.0 KB [overwritten]",
           "  + " + col("b.md", 36) + " 10 B",
           "  + " + col("c.md", 36) + " 0 B",
           "  ! " + col("d.md", 36) + " [conflict]",
           "  x " + col("e.md", 36) + " [error: ]",
           "  x " + col("f.md", 36) + " [error: denied]",
           "",
           "Summary:",
           "  Total:       9",
           "  Uploaded:    2",
           "  Overwritten: 1",
           "  Conflicts:   1",
           "  Failed:      2",
       })},
      {"TotalComesOnlyFromTheResult", R"({"results": [{"success": true, "relative_path": "a"}]})",
       lines({
           "",
           "  + " + col("a", 36) + " 0 B",
           "",
           "Summary:",
           "  Total:       0",
           "  Uploaded:    1",
           "  Overwritten: 0",
           "  Conflicts:   0",
           "  Failed:      0",
       })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StringWriter w;
    // The results are parsed from text so that missing keys and values of the wrong type reach the
    // summary just as written in the case.
    UploadSummary(w, json::parse(c.result));
    EXPECT_EQ(w.text(), c.want);
  }
}

TEST(DeletePreview, ListsWhatWouldGo) {
  struct Case {
    const char* name;
    const char* result;
    std::string want;
  };
  // The status "included_in_parent" decides the row before the count does. Otherwise a count above
  // 1 means a folder; 1.9 is cut to 1, so "almost" is a file, as is an entry without a count. The
  // 6 paths are the length of the list, including the string that gets no row. A result without
  // "results" is treated as an empty list, which leaves the two blank lines around the rows next
  // to each other.
  const Case cases[] = {
      {"Mixed",
       R"({"results": [
           {"path": "docs", "deleted_count": 7},
           {"path": "docs/a.md", "status": "included_in_parent", "deleted_count": 1},
           {"path": "one.md", "deleted_count": 1},
           {"path": "bare.md"},
           {"path": "almost", "deleted_count": 1.9},
           "not an entry"]})",
       lines({
           "Delete preview for team:",
           "",
           "  " + col("docs", 40) + " folder (7 items)",
           "  " + col("docs/a.md", 40) + " [included in parent deletion]",
           "  " + col("one.md", 40) + " file",
           "  " + col("bare.md", 40) + " file",
           "  " + col("almost", 40) + " file",
           "",
           "Total: 6 paths (10 items including children)",
       })},
      {"NoResults", "{}",
       lines({
           "Delete preview for team:",
           "",
           "",
           "Total: 0 paths (0 items including children)",
       })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StringWriter w;
    DeletePreview(w, json::parse(c.result), "team");
    EXPECT_EQ(w.text(), c.want);
  }
}

TEST(DeleteSummary, PicksOneLineAndCounterPerEntry) {
  struct Case {
    const char* name;
    const char* result;
    std::string want;
  };
  // The status is looked at before "success", so docs/c.md counts as included although its success
  // is false, while x.md, with no "success" at all, counts as failed with an empty error. The 7
  // paths requested include the number 5, which has no row: 3 + 1 + 2 make only 6. Items removed
  // are 7 + 1 = 8, since b.md is deleted but brings no count.
  const Case cases[] = {
      {"Mixed",
       R"({"results": [
           {"path": "docs", "success": true, "deleted_count": 7},
           {"path": "a.md", "success": true, "deleted_count": 1},
           {"path": "b.md", "success": true},
           {"path": "docs/c.md", "status": "included_in_parent", "success": false},
           {"path": "gone.md", "success": false, "error": "not found"},
           {"path": "x.md"},
           5]})",
       lines({
           "",
           "  - " + col("docs", 36) + " folder (7 items)",
           "  - " + col("a.md", 36) + " file",
           "  - " + col("b.md", 36) + " file",
           "  ~ " + col("docs/c.md", 36) + " [included in parent]",
           "  x " + col("gone.md", 36) + " [error: not found]",
           "  x " + col("x.md", 36) + " [error: ]",
           "",
           "Summary:",
           "  Paths requested: 7",
           "  Deleted:         3",
           "  Included:        1",
           "  Failed:          2",
           "  Items removed:   8",
       })},
      {"NoResults", "{}",
       lines({
           "",
           "",
           "Summary:",
           "  Paths requested: 0",
           "  Deleted:         0",
           "  Included:        0",
           "  Failed:          0",
           "  Items removed:   0",
       })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StringWriter w;
    DeleteSummary(w, json::parse(c.result));
    EXPECT_EQ(w.text(), c.want);
  }
}

}  // namespace
}  // namespace vx::render
