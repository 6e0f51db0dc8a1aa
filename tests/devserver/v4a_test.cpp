// Tests of the V4A patch parser and applier, including every shared scenario.
#include "v4a.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using devtest::TempDir;
using devtest::treeOf;

// Tests dev::v4a at three levels: parsePatch on patch text, applyHunks on file content held in
// strings, and applyPatch on real folders. Whole patches come from scenario folders, whose names
// and outcomes scenarios() reads from a README table; V4aScenario runs once for each row, and a
// separate test keeps the table and the folders in step. The remaining applyPatch tests cover what
// must hold around a patch: it takes effect entirely or not at all, it stays inside the space, and
// it reports what it changed.
const fs::path kV4a = fs::path(VX_SOURCE_DIR) / "tests/devserver/v4a";

struct Scenario {
  std::string name;
  bool refused;
};

// The scenarios and their outcomes, from the table in the folder's README.md.
std::vector<Scenario> scenarios() {
  std::vector<Scenario> out;
  std::istringstream readme(TempDir::readFile(kV4a / "README.md"));
  // regex_match needs the whole line to fit, so headings and prose in the README are skipped. A
  // mistyped row is skipped just as silently; ListsEveryScenarioFolder then notices that the
  // counts differ.
  const std::regex row(R"(^\| (\d{3}_\w+) \| (applies|refused) \|$)");
  std::smatch m;
  for (std::string line; std::getline(readme, line);) {
    if (std::regex_match(line, m, row)) out.push_back({m[1].str(), m[2].str() == "refused"});
  }
  return out;
}

class V4aScenario : public testing::TestWithParam<Scenario> {};

// Copies input/ to a fresh folder, applies patch.txt there and compares the whole
// tree with expected/ byte for byte. A refused patch must leave input/ as it was.
TEST_P(V4aScenario, EndsWithTheExpectedTree) {
  const fs::path dir = kV4a / "scenarios" / GetParam().name;
  TempDir space;
  // A scenario that starts from an empty space has no input folder.
  if (fs::exists(dir / "input")) fs::copy(dir / "input", space.path(), fs::copy_options::recursive);

  auto outcome = dev::v4a::applyPatch(space.path(), TempDir::readFile(dir / "patch.txt"));

  // The message is read only when there is no outcome, as error() has nothing to give otherwise.
  EXPECT_EQ(outcome.has_value(), !GetParam().refused) << (outcome ? "" : outcome.error().message);
  EXPECT_EQ(treeOf(space.path()), treeOf(dir / "expected"));
}

INSTANTIATE_TEST_SUITE_P(Shared, V4aScenario, testing::ValuesIn(scenarios()),
                         [](const testing::TestParamInfo<Scenario>& info) {
                           // gtest wants unique test names and advises against underscores in
                           // them. A row named 003_move_file would become S003movefile; two rows
                           // that differ only in underscores would clash.
                           std::string name = "S" + info.param.name;
                           std::erase(name, '_');
                           return name;
                         });

TEST(V4aScenarioTable, ListsEveryScenarioFolder) {
  // A default-constructed directory_iterator is the end iterator, so the distance is the number of
  // entries in the folder.
  size_t folders = std::distance(fs::directory_iterator(kV4a / "scenarios"), fs::directory_iterator());
  EXPECT_EQ(scenarios().size(), folders);
  // Without a lower bound, an empty table and an empty folder would agree at 0 and the test would
  // pass.
  EXPECT_GE(folders, 14u);
}

TEST(V4aParse, RefusesMalformedPatches) {
  struct Case {
    const char* name;
    const char* patch;
    const char* wantInError;
  };
  const Case cases[] = {
      {"NoBegin", "*** Add File: a\n+x\n*** End Patch\n", "must start with"},
      {"NoEnd", "*** Begin Patch\n*** Add File: a\n+x\n", "must end with"},
      {"Empty", "*** Begin Patch\n*** End Patch\n", "no file operation"},
      {"AddLineWithoutPlus", "*** Begin Patch\n*** Add File: a\nx\n*** End Patch\n", "line 3"},
      {"StrayLineInHunk", "*** Begin Patch\n*** Update File: a\n@@\n-x\n?y\n*** End Patch\n", "line 5"},
      {"UnknownOperation", "*** Begin Patch\n*** Rename File: a\n*** End Patch\n", "line 2"},
      {"UpdateWithoutHunk", "*** Begin Patch\n*** Update File: a\n*** End Patch\n", "has no hunk"},
      {"EmptyHunk", "*** Begin Patch\n*** Update File: a\n@@\n@@\n-x\n*** End Patch\n", "empty hunk"},
      {"MissingPath", "*** Begin Patch\n*** Delete File:  \n*** End Patch\n", "path is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto ops = dev::v4a::parsePatch(c.patch);
    ASSERT_FALSE(ops.has_value());
    EXPECT_NE(ops.error().find(c.wantInError), std::string::npos) << ops.error();
  }
}

TEST(V4aParse, ReadsEveryOperationKind) {
  // The patch has CRLF line ends throughout and a blank line before its first marker; neither may
  // reach the parsed values. The bare "+" adds an empty line, which makes the content "one\n\n".
  const char* patch =
      "\r\n*** Begin Patch\r\n"
      "*** Add File: new.txt\r\n+one\r\n+\r\n"
      "*** Delete File: old.txt\r\n"
      "*** Update File: src/a.py\r\n*** Move to: src/b.py\r\n@@ def f():\r\n-    return 1\r\n+    return "
      "2\r\n"
      "*** End of File\r\n"
      "*** End Patch\r\n";
  auto ops = dev::v4a::parsePatch(patch);
  ASSERT_TRUE(ops.has_value()) << ops.error();
  ASSERT_EQ(ops->size(), 3u);
  EXPECT_EQ((*ops)[0].content, "one\n\n");
  EXPECT_EQ((*ops)[1].path, "old.txt");
  const dev::v4a::FileOp& update = (*ops)[2];
  EXPECT_EQ(update.moveTo, "src/b.py");
  ASSERT_EQ(update.hunks.size(), 1u);
  EXPECT_EQ(update.hunks[0].anchor, "def f():");
  EXPECT_TRUE(update.hunks[0].atEnd);
  // "*** End of File" sets atEnd and is not a line of the hunk, so only the removed and the added
  // line count.
  EXPECT_EQ(update.hunks[0].lines.size(), 2u);
}

// Builds a hunk for the tables below. Each line is a mark and its text without a line end: ' ' for
// context, '-' for removed, '+' for added. An empty anchor lets the hunk match without a heading
// line.
dev::v4a::Hunk hunk(std::vector<dev::v4a::HunkLine> lines, std::string anchor = "", bool atEnd = false) {
  return dev::v4a::Hunk{std::move(anchor), std::move(lines), atEnd};
}

TEST(V4aApplyHunks, MatchesAndKeepsTheFilesOwnText) {
  struct Case {
    const char* name;
    std::string content;
    std::vector<dev::v4a::Hunk> hunks;
    std::string want;
  };
  // Matching may ignore trailing spaces and indentation, but context lines keep the file's own
  // text: in IndentIgnored "a" matches "    a", which stays indented, while the added "x" goes in
  // as written. With the anchor "g:" the search passes over the first "  v", so only the second
  // changes. An empty context line at the end of a hunk may stand for the end of the file. Added
  // lines take the file's line ends, and a result that isn't empty ends with a newline.
  const Case cases[] = {
      {"Exact", "a\nb\nc\n", {hunk({{' ', "a"}, {'-', "b"}, {'+', "B"}})}, "a\nB\nc\n"},
      {"TrailingSpaceIgnoredContextKept",
       "a  \nb\n",
       {hunk({{' ', "a"}, {'-', "b"}, {'+', "B"}})},
       "a  \nB\n"},
      {"IndentIgnored", "    a\nb\n", {hunk({{' ', "a"}, {'-', "b"}, {'+', "x"}})}, "    a\nx\n"},
      {"AnchorPicksTheSecondBlock",
       "f:\n  v\ng:\n  v\n",
       {hunk({{'-', "  v"}, {'+', "  w"}}, "g:")},
       "f:\n  v\ng:\n  w\n"},
      {"EndOfFilePrefersTheLastMatch", "x\nx\n", {hunk({{'-', "x"}, {'+', "y"}}, "", true)}, "x\ny\n"},
      {"AddedOnlyGoesAtTheEnd", "a\n", {hunk({{'+', "z"}})}, "a\nz\n"},
      {"CrlfFileStaysCrlf", "a\r\nb\r\n", {hunk({{' ', "a"}, {'-', "b"}, {'+', "c"}})}, "a\r\nc\r\n"},
      {"MissingFinalNewlineAdded", "a", {hunk({{' ', "a"}, {'+', "b"}})}, "a\nb\n"},
      {"TrailingBlankContextStandsForEnd", "a\n", {hunk({{'-', "a"}, {'+', "b"}, {' ', ""}})}, "b\n"},
      {"EverythingRemoved", "a\n", {hunk({{'-', "a"}})}, ""},
      {"HunksInOrder",
       "1\n2\n3\n4\n",
       {hunk({{'-', "2"}, {'+', "two"}}), hunk({{'-', "4"}, {'+', "four"}})},
       "1\ntwo\n3\nfour\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = dev::v4a::applyHunks(c.content, c.hunks);
    ASSERT_TRUE(got.has_value()) << got.error();
    EXPECT_EQ(*got, c.want);
  }
}

TEST(V4aApplyHunks, RefusesHunksThatDoNotFit) {
  // The second hunk's lines come before the first's, so it is not found after it.
  auto outOfOrder = dev::v4a::applyHunks("1\n2\n", {hunk({{'-', "2"}}), hunk({{'-', "1"}})});
  ASSERT_FALSE(outOfOrder.has_value());
  // Hunks are numbered from 1 in the message.
  EXPECT_NE(outOfOrder.error().find("hunk 2"), std::string::npos) << outOfOrder.error();

  // The line "a" would match by itself; the anchor is missing from the file, and that alone must
  // refuse the hunk.
  auto noAnchor = dev::v4a::applyHunks("a\n", {hunk({{'-', "a"}}, "class X")});
  ASSERT_FALSE(noAnchor.has_value());
  EXPECT_NE(noAnchor.error().find("class X"), std::string::npos);
}

TEST(V4aApplyPatch, FailureLaterInThePatchChangesNothing) {
  TempDir space;
  space.write("a.txt", "one\n");
  space.write("b.txt", "two\n");
  // Operations build on the ones before them: the delete takes effect for the later update, which
  // then finds no b.txt. None of it may reach the disk, not even the valid change to a.txt or the
  // new c.txt.
  auto outcome = dev::v4a::applyPatch(space.path(),
                                      "*** Begin Patch\n*** Update File: a.txt\n@@\n-one\n+ONE\n"
                                      "*** Delete File: b.txt\n*** Add File: c.txt\n+new\n"
                                      "*** Update File: b.txt\n@@\n-two\n+TWO\n*** End Patch\n");
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error().code, "NOT_FOUND");  // b.txt is gone by the time it is updated
  EXPECT_EQ(treeOf(space.path()),
            (std::map<std::string, std::string>{{"a.txt", "one\n"}, {"b.txt", "two\n"}}));
}

TEST(V4aApplyPatch, StaysInsideTheSpace) {
  TempDir outside;
  TempDir space;
  // link/escape.txt looks like a path inside the space when read as text, so the check has to
  // follow symbolic links to see where it leads.
  fs::create_directory_symlink(outside.path(), space.path() / "link");
  const char* patches[] = {
      "*** Begin Patch\n*** Add File: ../escape.txt\n+x\n*** End Patch\n",
      "*** Begin Patch\n*** Add File: /tmp/escape.txt\n+x\n*** End Patch\n",
      "*** Begin Patch\n*** Add File: link/escape.txt\n+x\n*** End Patch\n",
  };
  for (const char* patch : patches) {
    SCOPED_TRACE(patch);
    auto outcome = dev::v4a::applyPatch(space.path(), patch);
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error().code, "INVALID_PATH");
  }
  // The refusal alone is not enough: nothing may have been written through the link before it.
  EXPECT_TRUE(treeOf(outside.path()).empty());
}

TEST(V4aApplyPatch, ReportsWhatItDid) {
  TempDir space;
  space.write("a.txt", "1\n2\n3\n");
  auto outcome =
      dev::v4a::applyPatch(space.path(),
                           "*** Begin Patch\n*** Update File: a.txt\n*** Move to: d/a.txt\n"
                           "@@\n-1\n+one\n@@\n-3\n+three\n*** Add File: n.txt\n+n\n*** End Patch\n");
  ASSERT_TRUE(outcome.has_value()) << outcome.error().message;
  // changes is not a count of files: this patch has two hunks and one added file, touches two
  // files and reports 3.
  EXPECT_EQ(outcome->changes, 3);
  ASSERT_EQ(outcome->files.size(), 2u);
  // An update that also moves is reported as one "move" entry, although the content changed as
  // well.
  EXPECT_EQ(outcome->files[0].action, "move");
  EXPECT_EQ(outcome->files[0].movedTo, "d/a.txt");
  EXPECT_EQ(treeOf(space.path()),
            (std::map<std::string, std::string>{{"d/a.txt", "one\n2\nthree\n"}, {"n.txt", "n\n"}}));
}

}  // namespace

namespace {

// The write of f/x.txt fails when it comes to the disk (f is a file), after a.txt
// was already written: a.txt must be put back.
TEST(V4aApplyPatch, WriteFailureRollsBackEarlierWrites) {
  TempDir space;
  space.write("a.txt", "old\n");
  space.write("f", "a file, not a folder\n");
  auto outcome = dev::v4a::applyPatch(space.path(),
                                      "*** Begin Patch\n*** Update File: a.txt\n@@\n-old\n+new\n"
                                      "*** Add File: f/x.txt\n+x\n*** End Patch\n");
  ASSERT_FALSE(outcome.has_value());
  // A failure of the disk has a code of its own, apart from refusals such as NOT_FOUND that the
  // patch itself brings about.
  EXPECT_EQ(outcome.error().code, "INTERNAL");
  // The whole tree is compared, so a file left behind by the rollback would fail the test just
  // like lost content.
  EXPECT_EQ(treeOf(space.path()),
            (std::map<std::string, std::string>{{"a.txt", "old\n"}, {"f", "a file, not a folder\n"}}));
}

}  // namespace
