// Tests of batch delete planning and deletion.
#include "tools/delete.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using vx::test::TempDir;
using vx::test::treeOf;

// Checks batch deletion in its stages: planDelete turns the requested paths into entries without
// touching the disk, applyDelete carries out the plan and updates the same entries, and
// deleteAnswer sums them up as JSON. deleteBatch is the entry point that takes the raw request
// body. Each test starts from the same small tree, plus a link to a second folder that must
// survive whatever happens to the link.
class DeletePlan : public testing::Test {
 protected:
  void SetUp() override {
    space.write("docs/a.md", "a");
    space.write("docs/b.md", "b");
    space.write("docs/sub/c.md", "c");
    space.write("top.txt", "t");
    outside.write("keep.txt", "k");
    fs::create_directory_symlink(outside.path(), space.path() / "out-link");
  }
  TempDir space;
  TempDir outside;
};

TEST_F(DeletePlan, CountsEntriesAndMarksIncludedPaths) {
  struct Want {
    const char* path;
    const char* status;
    int64_t count;
    bool success;
    const char* errorCode;
  };
  const Want wants[] = {
      {"docs/sub/c.md", "included_in_parent", 0, true, ""},  // its parent comes later in the batch
      {"docs", "would_delete", 5, true, ""},                 // docs, a.md, b.md, sub, sub/c.md
      {"top.txt", "would_delete", 1, true, ""},
      {"./top.txt", "included_in_parent", 0, true, ""},  // the same file again
      {"missing", "error", 0, false, "NOT_FOUND"},
      {"../x", "error", 0, false, "INVALID_PATH"},
      {".", "error", 0, false, "INVALID_PATH"},
      {"out-link", "would_delete", 1, true, ""},  // the link, not the folder it points to
  };
  std::vector<std::string> paths;
  for (const Want& w : wants) paths.push_back(w.path);

  std::vector<dev::tools::DeleteEntry> plan = dev::tools::planDelete(space.path(), paths);

  // Entries are compared by index, so the plan must keep the order of the request and hold one
  // entry per path, including duplicates and failures.
  ASSERT_EQ(plan.size(), std::size(wants));
  for (size_t i = 0; i < plan.size(); ++i) {
    SCOPED_TRACE(wants[i].path);
    EXPECT_EQ(plan[i].path, wants[i].path);
    EXPECT_EQ(plan[i].status, wants[i].status);
    EXPECT_EQ(plan[i].deletedCount, wants[i].count);
    EXPECT_EQ(plan[i].success, wants[i].success);
    EXPECT_EQ(plan[i].errorCode, wants[i].errorCode);
  }
  // The four are a.md, b.md, c.md and top.txt; treeOf lists regular files only and does not
  // descend into the linked folder.
  EXPECT_EQ(treeOf(space.path()).size(), 4u);  // planning changes nothing
}

TEST_F(DeletePlan, ApplyRemovesPlannedPathsOnly) {
  std::vector<dev::tools::DeleteEntry> plan =
      dev::tools::planDelete(space.path(), {"docs/sub", "docs/sub/c.md", "out-link"});
  dev::tools::applyDelete(plan);

  EXPECT_EQ(plan[0].status, "deleted");
  // The count covers the folder sub itself and c.md inside it, which is why the entry for c.md
  // counts nothing of its own.
  EXPECT_EQ(plan[0].deletedCount, 2);
  EXPECT_EQ(plan[1].status, "included_in_parent");
  EXPECT_EQ(plan[2].status, "deleted");
  EXPECT_EQ(treeOf(space.path()),
            (std::map<std::string, std::string>{{"docs/a.md", "a"}, {"docs/b.md", "b"}, {"top.txt", "t"}}));
  // Removing the link must not reach through it, so the file in the target folder is still there.
  EXPECT_EQ(treeOf(outside.path()), (std::map<std::string, std::string>{{"keep.txt", "k"}}));
}

TEST_F(DeletePlan, AnswerSumsCountsAndFailsWhenAnyPathFails) {
  std::vector<dev::tools::DeleteEntry> plan = dev::tools::planDelete(space.path(), {"docs", "missing"});
  nlohmann::json r = dev::tools::deleteAnswer(plan, true);
  EXPECT_EQ(r["success"], false);
  EXPECT_EQ(r["dry_run"], true);
  EXPECT_EQ(r["total"], 2);
  // The missing path adds 0 to the 5 entries of docs, yet it alone turns the overall success to
  // false.
  EXPECT_EQ(r["deleted_count"], 5);
  EXPECT_EQ(r["results"][1]["error"], "not found: missing");
  EXPECT_FALSE(r["results"][0].contains("error"));
}

TEST_F(DeletePlan, BatchRefusesAPayloadWithoutPathsAndChangesNothing) {
  const dev::spaces::Space open{"team", space.path()};
  // The bodies have no paths at all, a string instead of a list, and a list holding a number. The
  // last must be refused as a whole, without deleting docs first.
  const nlohmann::json cases[] = {{{"dry_run", false}}, {{"paths", "docs"}}, {{"paths", {"docs", 1}}}};
  for (const nlohmann::json& body : cases) {
    SCOPED_TRACE(body.dump());
    nlohmann::json r = dev::tools::deleteBatch(open, body);
    EXPECT_EQ(r["success"], false);
    EXPECT_EQ(r["error"]["code"], "INVALID_ARGUMENT");
  }
  EXPECT_EQ(treeOf(space.path()).size(), 4u);
}

}  // namespace
