// Tests of the patch endpoint.
#include "tools/patch.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace {

using nlohmann::json;
using vx::test::TempDir;

// Checks the patch entry point, which edits files below a space folder in one of two modes:
// replacing a given string in one file, or applying a patch text that can touch several. The
// fixture passes each JSON body to patchFile with the temporary folder as the space. Tests then
// compare both the answer and the bytes on disk, since a refused request must leave the file
// unchanged.
class PatchTool : public testing::Test {
 protected:
  json patch(json body) { return dev::tools::patchFile({"team", dir.path()}, body); }
  TempDir dir;
};

TEST_F(PatchTool, ReplaceModeCountsAndWarnsAboutFurtherOccurrences) {
  dir.write("a.txt", "x x x\n");
  // Without replace_all only the first of the three x is changed, and the warning tells the caller
  // that others remain.
  json first = patch({{"filepath", "a.txt"}, {"mode", "replace"}, {"old_string", "x"}, {"new_string", "y"}});
  EXPECT_EQ(first["replacements"], 1);
  EXPECT_TRUE(first["warning"].is_string());
  EXPECT_TRUE(first["mtime"].is_number());
  EXPECT_EQ(dir.read("a.txt"), "y x x\n");

  // Two x are left after the first call, so this one counts 2 and has nothing to warn about.
  json all = patch({{"filepath", "a.txt"},
                    {"mode", "replace"},
                    {"old_string", "x"},
                    {"new_string", "z"},
                    {"replace_all", true}});
  EXPECT_EQ(all["replacements"], 2);
  EXPECT_FALSE(all.contains("warning"));
  EXPECT_EQ(dir.read("a.txt"), "y z z\n");
}

TEST_F(PatchTool, ReplaceModeFailures) {
  dir.write("a.txt", "int total = 0;\n");
  json absent = patch({{"filepath", "a.txt"}, {"mode", "replace"}, {"old_string", "int  total=0;"}});
  EXPECT_EQ(absent["error"]["code"], "NOT_FOUND");
  EXPECT_EQ(absent["error"]["message"], "old_string was not found in a.txt");
  EXPECT_EQ(absent["did_you_mean"][0]["line"], 1);

  json missing = patch({{"filepath", "b.txt"}, {"mode", "replace"}, {"old_string", "x"}});
  EXPECT_EQ(missing["error"]["code"], "NOT_FOUND");
  EXPECT_EQ(missing["similar_files"], json{"a.txt"});

  // The string does occur in the file, so the conflict comes from the expected time alone, which
  // cannot fit a file just written.
  json stale =
      patch({{"filepath", "a.txt"}, {"mode", "replace"}, {"old_string", "int"}, {"expected_mtime", 3}});
  EXPECT_EQ(stale["error"]["code"], "CONFLICT");
  EXPECT_EQ(patch({{"filepath", "a.txt"}, {"mode", "merge"}})["error"]["code"], "INVALID_ARGUMENT");
  EXPECT_EQ(dir.read("a.txt"), "int total = 0;\n");
}

TEST_F(PatchTool, PatchModeReportsFilesAndLintsJson) {
  dir.write("a.txt", "1\n2\n");
  json r = patch({{"filepath", "a.txt"},
                  {"mode", "patch"},
                  {"patch",
                   "*** Begin Patch\n*** Update File: a.txt\n@@\n-2\n+two\n"
                   "*** Add File: c.json\n+{\"a\":\n*** End Patch\n"}});
  ASSERT_EQ(r["success"], true) << r.dump();
  // The total spans both files: one changed hunk in a.txt and one added file.
  EXPECT_EQ(r["replacements"], 2);
  EXPECT_EQ(r["files"],
            (json{{{"action", "update"}, {"path", "a.txt"}}, {{"action", "add"}, {"path", "c.json"}}}));
  // The added c.json holds an unfinished object. Lint reports that, but the patch still counts as
  // a success.
  EXPECT_EQ(r["lint"]["status"], "error");
  EXPECT_EQ(dir.read("a.txt"), "1\ntwo\n");

  // A well-formed patch that contains no file operation is refused.
  json refused =
      patch({{"filepath", "a.txt"}, {"mode", "patch"}, {"patch", "*** Begin Patch\n*** End Patch\n"}});
  EXPECT_EQ(refused["error"]["code"], "INVALID_ARGUMENT");
}

}  // namespace
