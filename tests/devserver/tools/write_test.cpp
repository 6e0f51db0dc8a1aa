// Tests of the write endpoint.
#include "tools/write.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace {

using nlohmann::json;
using vx::test::TempDir;

// Checks where writeFile puts content, when it refuses and what it reports. write() passes a JSON
// body on with a fresh temporary folder as the space, and the tests look at both the answer and
// the disk. The mtime from one write can be sent as expected_mtime with the next, which then fails
// if the file differs. scratchPath, which places temporary writes, is also tested alone on plain
// strings.
class WriteTool : public testing::Test {
 protected:
  json write(json body) { return dev::tools::writeFile({"team", dir.path()}, body); }
  TempDir dir;
};

TEST_F(WriteTool, CreatesOverwritesAndAppends) {
  // The folder a does not exist yet, so the write has to create it.
  json created = write({{"filepath", "a/b.txt"}, {"content", "one\n"}});
  EXPECT_EQ(created["success"], true);
  EXPECT_EQ(created["created"], true);
  EXPECT_EQ(created["bytes_written"], 4);
  EXPECT_TRUE(created["mtime"].is_number());

  // bytes_written counts only what this call added: 4, although the file now holds 8 bytes.
  json appended = write({{"filepath", "a/b.txt"}, {"content", "two\n"}, {"append", true}});
  EXPECT_EQ(appended["created"], false);
  EXPECT_EQ(appended["bytes_written"], 4);
  EXPECT_EQ(dir.read("a/b.txt"), "one\ntwo\n");

  // Empty content is a valid write that empties the file, unlike a missing content field, which is
  // refused.
  write({{"filepath", "a/b.txt"}, {"content", ""}});
  EXPECT_EQ(dir.read("a/b.txt"), "");
}

TEST_F(WriteTool, RefusesAStaleOrVanishedExpectedMtime) {
  json first = write({{"filepath", "f.txt"}, {"content", "v1"}});
  json ok = write({{"filepath", "f.txt"}, {"content", "v2"}, {"expected_mtime", first["mtime"]}});
  EXPECT_EQ(ok["success"], true);

  // The mtime of v2 could equal that of v1 if the clock is coarse; taking 5 off makes the mismatch
  // certain.
  json stale =
      write({{"filepath", "f.txt"}, {"content", "v3"}, {"expected_mtime", first["mtime"].get<double>() - 5}});
  EXPECT_EQ(stale["error"]["code"], "CONFLICT");
  EXPECT_EQ(dir.read("f.txt"), "v2");

  // g.txt never existed. An expected mtime means the caller has seen a file, so its absence is a
  // conflict, and no new file may appear.
  json gone = write({{"filepath", "g.txt"}, {"content", "x"}, {"expected_mtime", 1}});
  EXPECT_EQ(gone["error"]["code"], "CONFLICT");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "g.txt"));
}

TEST_F(WriteTool, TemporaryWritesGoToTheTaskScratchArea) {
  // filepath tells where the file really is and logical_path repeats what was asked for.
  json r = write({{"filepath", "notes/draft.md"}, {"content", "d"}, {"temporary", true}, {"task_id", "t1"}});
  EXPECT_EQ(r["filepath"], ".vx_tmp/t1/notes/draft.md");
  EXPECT_EQ(r["logical_path"], "notes/draft.md");
  EXPECT_EQ(r["temporary"], true);
  EXPECT_EQ(dir.read(".vx_tmp/t1/notes/draft.md"), "d");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "notes"));
}

TEST(ScratchPath, PrefixesOnceAndRefusesEscapes) {
  struct Case {
    const char* task;
    const char* path;
    const char* want;  // empty: refused
  };
  // Paths are normalised first, so "./x/../a.md" counts as "a.md". A path already under the
  // scratch folder of the same task is kept, while one under another task's folder is nested like
  // an ordinary path. The task id must be a single folder name: empty, ".." and "a/b" are refused.
  const Case cases[] = {
      {"t1", "a.md", ".vx_tmp/t1/a.md"},
      {"t1", "./x/../a.md", ".vx_tmp/t1/a.md"},
      {"t1", ".vx_tmp/t1/a.md", ".vx_tmp/t1/a.md"},  // already the scratch path answered before
      {"t1", ".vx_tmp/t2/a.md", ".vx_tmp/t1/.vx_tmp/t2/a.md"},
      {"t1", "../a.md", ""},
      {"t1", "/a.md", ""},
      {"t1", ".", ""},
      {"", "a.md", ""},
      {"..", "a.md", ""},
      {"a/b", "a.md", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.task) + " " + c.path);
    EXPECT_EQ(dev::tools::scratchPath(c.task, c.path).value_or(""), c.want);
  }
}

TEST_F(WriteTool, InvalidJsonGetsALintError) {
  // Lint only reports: the write of broken JSON still succeeds, with the fault described beside
  // it.
  json bad = write({{"filepath", "conf.json"}, {"content", "{\"a\": }"}});
  EXPECT_EQ(bad["success"], true);
  EXPECT_EQ(bad["lint"]["status"], "error");
  EXPECT_FALSE(bad["lint"]["output"].get<std::string>().empty());

  json good = write({{"filepath", "conf.json"}, {"content", "{\"a\": 1}"}});
  EXPECT_EQ(good["lint"]["status"], "ok");
  // The same kind of broken text in a .md file gets no lint key at all.
  EXPECT_FALSE(write({{"filepath", "notes.md"}, {"content", "{"}}).contains("lint"));
}

TEST_F(WriteTool, RefusesFoldersAndMissingFields) {
  std::filesystem::create_directory(dir.path() / "folder");
  EXPECT_EQ(write({{"filepath", "folder"}, {"content", "x"}})["error"]["code"], "INVALID_ARGUMENT");
  EXPECT_EQ(write({{"filepath", "x.txt"}})["error"]["code"], "INVALID_ARGUMENT");
  EXPECT_EQ(write({{"filepath", "x.txt"}, {"content", "x"}, {"temporary", true}})["error"]["code"],
            "INVALID_ARGUMENT");  // no task id
}

}  // namespace
