// Tests of the V4A patch parser and applier, including every scenario folder.
#include "patch/v4a.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using vx::test::readFile;
using vx::test::TempDir;
using vx::test::treeOf;

// Tests patches at three levels: parsePatch turns text into operations, applyHunks edits one
// content in memory, and applyPatch changes a folder. The scenario folders under this path drive
// the last from files: scenarios() reads a README table, gtest makes one test per row, and each
// runs in a fresh temporary folder. The remaining tests use inline patches, and hunksOf connects
// the parser to applyHunks. Refusals are mostly compared as full messages, so a change of wording
// shows up here.
const fs::path kV4a = fs::path(VX_SOURCE_DIR) / "tests/devserver/patch/v4a";

struct Scenario {
  std::string set;  // "shared" or "rules"
  std::string name;
  bool refused;
};

// gtest finds this by the argument's type and uses it to print a parameter as, say, "rules/" and
// the name, not as raw bytes.
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.set << "/" << s.name; }

// The scenarios of one set and their outcomes, from the table in its README.md.
std::vector<Scenario> scenarios(const std::string& set) {
  std::vector<Scenario> out;
  std::istringstream readme(readFile(kV4a / set / "README.md"));
  // Takes only rows with a three-digit name and one of the two outcomes, so the table's heading
  // and the prose are skipped. A row such as "| 001_x | refused |" gives the name "001_x" and
  // refused set to true.
  const std::regex row(R"(^\| (\d{3}_\w+) \| (applies|refused) \|$)");
  std::smatch m;
  for (std::string line; std::getline(readme, line);) {
    if (std::regex_match(line, m, row)) out.push_back({set, m[1].str(), m[2].str() == "refused"});
  }
  return out;
}

// Needs no state of its own; the Scenario parameter says which folder to run.
class V4aScenario : public testing::TestWithParam<Scenario> {};

// Copies input/ to a fresh folder, applies patch.txt there and compares the whole
// tree with expected/ byte for byte. A refused patch must leave input/ as it was and,
// where error.txt is given, fail with exactly that message.
TEST_P(V4aScenario, EndsWithTheExpectedTree) {
  const fs::path dir = kV4a / GetParam().set / "scenarios" / GetParam().name;
  TempDir space;
  // A scenario without input/ starts from an empty folder.
  if (fs::exists(dir / "input")) fs::copy(dir / "input", space.path(), fs::copy_options::recursive);

  auto outcome = dev::patch::applyPatch(space.path(), readFile(dir / "patch.txt"));

  // Applying when a refusal is due fails as much as the reverse; the message is printed only when
  // there is an error to read.
  EXPECT_EQ(outcome.has_value(), !GetParam().refused) << (outcome ? "" : outcome.error().message);
  if (!outcome && fs::exists(dir / "error.txt")) {
    // The file ends with a newline and the message does not, so one is added.
    EXPECT_EQ(outcome.error().message + "\n", readFile(dir / "error.txt"));
  }
  EXPECT_EQ(treeOf(space.path()), treeOf(dir / "expected"));
}

// gtest allows letters, digits and underscores in these names. The underscores are dropped as
// well, so "001_x" becomes "S001x"; two scenarios of a set must still differ after that.
std::string scenarioName(const testing::TestParamInfo<Scenario>& info) {
  std::string name = "S" + info.param.name;
  std::erase(name, '_');
  return name;
}

// The sets get separate prefixes, so the same scenario name may occur in both.
INSTANTIATE_TEST_SUITE_P(Shared, V4aScenario, testing::ValuesIn(scenarios("shared")), scenarioName);
INSTANTIATE_TEST_SUITE_P(Rules, V4aScenario, testing::ValuesIn(scenarios("rules")), scenarioName);

TEST(V4aScenarioTable, ListsEveryScenarioFolder) {
  for (const auto& [set, atLeast] : {std::pair{"shared", 14u}, std::pair{"rules", 12u}}) {
    SCOPED_TRACE(set);
    const fs::path folder = kV4a / set / "scenarios";
    size_t folders = std::distance(fs::directory_iterator(folder), fs::directory_iterator());
    // Tests are made from the table, so a folder without a row would never run. Comparing the
    // counts brings that to light.
    EXPECT_EQ(scenarios(set).size(), folders);
    // The minimum catches an empty table beside an empty folder, where the counts would agree at
    // 0.
    EXPECT_GE(folders, atLeast);
  }
}

TEST(V4aParse, RefusesMalformedPatchesNamingTheLine) {
  struct Case {
    const char* name;
    const char* patch;
    const char* error;
  };
  // Lines count from 1, and the message quotes the line as written, without its line ending. "(for
  // a)" appears once the parser is inside an operation on that file. Text of blank lines only is
  // reported as empty, not as lacking its first line.
  const Case cases[] = {
      {"NoBegin", "*** Add File: a\n+x\n*** End Patch\n",
       R"(line 1 "*** Add File: a": the patch must start with "*** Begin Patch")"},
      {"NoEnd", "*** Begin Patch\n*** Add File: a\n+x\n",
       R"(line 3 "+x": the patch must end with "*** End Patch")"},
      {"Blank", "\n \n", R"(the patch is empty; it must start with "*** Begin Patch")"},
      {"NoOperation", "*** Begin Patch\n*** End Patch\n", "the patch holds no file operation"},
      {"UnknownOperation", "*** Begin Patch\n*** Rename File: a\n*** End Patch\n",
       R"(line 2 "*** Rename File: a": expected "*** Add File:", "*** Delete File:" or "*** Update File:")"},
      {"UpdateWithoutHunk", "*** Begin Patch\n*** Update File: a\n*** End Patch\n",
       R"(line 2 "*** Update File: a" (for a): the update has no hunk)"},
      {"MissingPath", "*** Begin Patch\n*** Delete File:  \n*** End Patch\n",
       R"(line 2 "*** Delete File:  ": the path is missing)"},
      {"LinesAfterDelete", "*** Begin Patch\n*** Delete File: a\nx\n*** End Patch\n",
       R"(line 3 "x" (for a): a deleted file takes no lines)"},
      {"EndOfFileOutsideAHunk", "*** Begin Patch\n*** Update File: a\n*** End of File\n*** End Patch\n",
       R"(line 3 "*** End of File" (for a): "*** End of File" must close a hunk)"},
      {"EndOfFileAfterAnAdd", "*** Begin Patch\n*** Add File: a\n+x\n*** End of File\n*** End Patch\n",
       R"(line 4 "*** End of File": "*** End of File" must close a hunk of an update)"},
      {"CrlfLineShownWithoutItsEnd", "*** Begin Patch\r\n*** Update File: a\r\n@@\r\n?y\r\n*** End Patch\r\n",
       R"(line 4 "?y" (for a): a hunk line must start with " ", "-" or "+")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto ops = dev::patch::parsePatch(c.patch);
    ASSERT_FALSE(ops.has_value());
    EXPECT_EQ(ops.error(), c.error);
  }
}

TEST(V4aParse, ReadsEveryOperationKind) {
  const char* patch =
      "\r\n *** Begin Patch\r\n"
      "*** Add File: new.txt\r\n+one\r\n+\r\n"
      "*** Delete File: old.txt\n"
      "*** Update File:  src/a.py \r\n  *** Move to: src/b.py\r\n@@ class A:\r\n@@   def f():\r\n"
      "-    return 1\r\n+    return 2\r\n"
      " *** End of File\r\n"
      "*** End Patch\r\n";
  auto ops = dev::patch::parsePatch(patch);
  ASSERT_TRUE(ops.has_value()) << ops.error();
  ASSERT_EQ(ops->size(), 3u);
  // An added file keeps the line ends of the patch, and a bare "+" stands for an empty line.
  EXPECT_EQ((*ops)[0].content, "one\r\n\r\n");
  EXPECT_EQ((*ops)[1].path, "old.txt");
  const dev::patch::FileOp& update = (*ops)[2];
  // The extra blanks around the path in the header are dropped.
  EXPECT_EQ(update.path, "src/a.py");
  EXPECT_EQ(update.moveTo, "src/b.py");
  EXPECT_EQ(update.moveHeader.line, 8u);
  ASSERT_EQ(update.hunks.size(), 1u);
  ASSERT_EQ(update.hunks[0].anchors.size(), 2u);
  EXPECT_EQ(update.hunks[0].anchors[0].text, "class A:");
  // The anchor's text is trimmed for the search, while its source keeps the line as written for
  // messages.
  EXPECT_EQ(update.hunks[0].anchors[1].text, "def f():");
  EXPECT_EQ(update.hunks[0].anchors[1].source.text, "@@   def f():");
  EXPECT_TRUE(update.hunks[0].atEnd);
  ASSERT_EQ(update.hunks[0].lines.size(), 2u);
  // A hunk line loses its sign and its line ending but keeps its indentation.
  EXPECT_EQ(update.hunks[0].lines[1].text, "    return 2");
  EXPECT_EQ(update.hunks[0].lines[1].source.line, 12u);
}

// The hunks of an update whose body (hunk lines, from patch line 3 on) is `body`.
std::vector<dev::patch::Hunk> hunksOf(const std::string& body) {
  // The body must end with a newline, or the end marker would be joined to its last line. The two
  // lines in front are why line numbers in errors start at 3.
  auto ops = dev::patch::parsePatch("*** Begin Patch\n*** Update File: f\n" + body + "*** End Patch\n");
  EXPECT_TRUE(ops.has_value()) << ops.error();
  // After a parse failure, which is already recorded, an empty list lets the calling test go on.
  return ops ? ops->front().hunks : std::vector<dev::patch::Hunk>{};
}

TEST(V4aApplyHunks, MatchesAndKeepsTheFilesOwnText) {
  struct Case {
    const char* name;
    const char* content;
    const char* body;
    const char* want;
  };
  // Context lines are kept as the file has them: " a" matches "a  ", and the two spaces stay.
  // Added lines take the file's line ending, so a CRLF file gets "c\r\n" from an LF patch. With
  // two anchors, "B:" is found first and "f" is searched after it, which picks the second "v". A
  // blank line closing a hunk may stand for the end of the file.
  const Case cases[] = {
      {"Exact", "a\nb\nc\n", " a\n-b\n+B\n", "a\nB\nc\n"},
      {"TrailingSpaceIgnoredContextKept", "a  \nb\n", " a\n-b\n+B\n", "a  \nB\n"},
      {"IndentIgnored", "    a\nb\n", " a\n-b\n+x\n", "    a\nx\n"},
      {"AnchorPicksTheSecondBlock", "f:\n  v\ng:\n  v\n", "@@ g:\n-  v\n+  w\n", "f:\n  v\ng:\n  w\n"},
      {"AnchorsNarrowInTurn", "A:\n f\n  v\nB:\n f\n  v\n", "@@ B:\n@@ f\n-  v\n+  w\n",
       "A:\n f\n  v\nB:\n f\n  w\n"},
      {"EndOfFilePrefersTheLastMatch", "x\nx\n", "-x\n+y\n*** End of File\n", "x\ny\n"},
      {"AddedOnlyGoesAtTheEnd", "a\n", "+z\n", "a\nz\n"},
      {"CrlfFileStaysCrlf", "a\r\nb\r\n", " a\n-b\n+c\n", "a\r\nc\r\n"},
      // An exact match on a CRLF file wins over an earlier one that only matches loosely.
      {"CrlfFileMatchedExactly", "a \r\nx\r\na\r\nx\r\n", " a\n-x\n+y\n", "a \r\nx\r\na\r\ny\r\n"},
      {"MissingFinalNewlineAdded", "a", " a\n+b\n", "a\nb\n"},
      {"TrailingBlankContextStandsForEnd", "a\n", "-a\n+b\n\n", "b\n"},
      {"EverythingRemoved", "a\n", "-a\n", ""},
      {"HunksInOrder", "1\n2\n3\n4\n", "@@\n-2\n+two\n@@\n-4\n+four\n", "1\ntwo\n3\nfour\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = dev::patch::applyHunks(c.content, hunksOf(c.body));
    ASSERT_TRUE(got.has_value()) << got.error();
    EXPECT_EQ(*got, c.want);
  }
}

TEST(V4aApplyHunks, RefusalsNameThePatchLineAndWhereTheFileDiffers) {
  struct Case {
    const char* name;
    const char* content;
    const char* body;
    const char* error;
  };
  const Case cases[] = {
      {"SecondHunkBeforeTheFirst", "1\n2\n", "@@\n-2\n@@\n-1\n",
       R"(line 6 "-1": not found after line 2 of the file)"},
      {"AnchorMissing", "a\n", "@@ class X\n-a\n", R"(line 3 "@@ class X": not found in the file)"},
      {"BreaksOffMidway", "a\nb\nc\n", " a\n b\n-x\n",
       R"(line 5 "-x": expected at line 3 of the file, which is "c")"},
      {"RunsPastTheEnd", "a\nb\n", " a\n b\n-c\n",
       R"(line 5 "-c": expected after the last line of the file)"},
      {"LongestPartialMatchNamed", "a\nb\nx\na\nb\nc\nq\n", " a\n b\n c\n-d\n",
       R"(line 6 "-d": expected at line 7 of the file, which is "q")"},
      {"FileLineShownWithoutCr", "a\r\nb\r\n", " a\n-x\n",
       R"(line 4 "-x": expected at line 2 of the file, which is "b")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = dev::patch::applyHunks(c.content, hunksOf(c.body));
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error(), c.error);
  }
}

TEST(V4aApplyPatch, FailureLaterInThePatchChangesNothing) {
  TempDir space;
  space.write("a.txt", "one\n");
  space.write("b.txt", "two\n");
  auto outcome = dev::patch::applyPatch(space.path(),
                                        "*** Begin Patch\n*** Update File: a.txt\n@@\n-one\n+ONE\n"
                                        "*** Delete File: b.txt\n*** Add File: c.txt\n+new\n"
                                        "*** Update File: b.txt\n@@\n-two\n+TWO\n*** End Patch\n");
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error().code, "NOT_FOUND");  // b.txt is gone by the time it is updated
  EXPECT_EQ(outcome.error().message, R"(cannot update b.txt: line 9 "*** Update File: b.txt": no such file)");
  // None of the earlier steps may show: a.txt has its old text, b.txt is still there and c.txt was
  // not made.
  EXPECT_EQ(treeOf(space.path()),
            (std::map<std::string, std::string>{{"a.txt", "one\n"}, {"b.txt", "two\n"}}));
}

TEST(V4aApplyPatch, StaysInsideTheSpace) {
  TempDir outside;
  TempDir space;
  fs::create_directory_symlink(outside.path(), space.path() / "link");
  // The ways out are a parent folder, an absolute path, a link inside the space and the target of
  // a move. The last patch first adds a.txt properly, so its refusal must also keep that file from
  // being written.
  const char* patches[] = {
      "*** Begin Patch\n*** Add File: ../escape.txt\n+x\n*** End Patch\n",
      "*** Begin Patch\n*** Add File: /tmp/escape.txt\n+x\n*** End Patch\n",
      "*** Begin Patch\n*** Add File: link/escape.txt\n+x\n*** End Patch\n",
      "*** Begin Patch\n*** Add File: a.txt\n+a\n*** Update File: a.txt\n*** Move to: ../b.txt\n@@\n-a\n+b\n"
      "*** End Patch\n",
  };
  for (const char* patch : patches) {
    SCOPED_TRACE(patch);
    auto outcome = dev::patch::applyPatch(space.path(), patch);
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error().code, "INVALID_PATH");
    EXPECT_TRUE(outcome.error().message.starts_with("cannot ")) << outcome.error().message;
  }
  // Checked after all the patches, as the link would have let a write through to this folder.
  EXPECT_TRUE(treeOf(outside.path()).empty());
  EXPECT_FALSE(fs::exists(space.path() / "a.txt"));
}

TEST(V4aApplyPatch, ReportsWhatItDid) {
  TempDir space;
  space.write("a.txt", "1\n2\n3\n");
  auto outcome =
      dev::patch::applyPatch(space.path(),
                             "*** Begin Patch\n*** Update File: a.txt\n*** Move to: d/a.txt\n"
                             "@@\n-1\n+one\n@@\n-3\n+three\n*** Add File: n.txt\n+n\n*** End Patch\n");
  ASSERT_TRUE(outcome.has_value()) << outcome.error().message;
  // The two hunks and the one added file make 3, while the list of files below has one entry for
  // each of the two operations.
  EXPECT_EQ(outcome->changes, 3);
  ASSERT_EQ(outcome->files.size(), 2u);
  // An update with a move header is reported as a move, even though it changes the text as well.
  EXPECT_EQ(outcome->files[0].action, "move");
  EXPECT_EQ(outcome->files[0].movedTo, "d/a.txt");
  // The old a.txt is gone and the folder d was made on the way.
  EXPECT_EQ(treeOf(space.path()),
            (std::map<std::string, std::string>{{"d/a.txt", "one\n2\nthree\n"}, {"n.txt", "n\n"}}));
}

// The write of f/x.txt fails when it comes to the disk (f is a file), after a.txt and
// d/e/x.txt were already written: a.txt must be put back, and d/e/x.txt must go with
// the folders made for it.
TEST(V4aApplyPatch, WriteFailureRollsBackEarlierWrites) {
  TempDir space;
  space.write("a.txt", "old\n");
  // Makes f a file, so that no folder of that name can be created for f/x.txt.
  space.write("f", "a file, not a folder\n");
  auto outcome =
      dev::patch::applyPatch(space.path(),
                             "*** Begin Patch\n*** Update File: a.txt\n@@\n-old\n+new\n"
                             "*** Add File: d/e/x.txt\n+x\n*** Add File: f/x.txt\n+x\n*** End Patch\n");
  ASSERT_FALSE(outcome.has_value());
  // A failure on disk has its own code, unlike the NOT_FOUND and INVALID_PATH refusals above.
  EXPECT_EQ(outcome.error().code, "INTERNAL");
  EXPECT_EQ(treeOf(space.path()),
            (std::map<std::string, std::string>{{"a.txt", "old\n"}, {"f", "a file, not a folder\n"}}));
  // Neither d nor d/e existed before, so removing the file alone would not restore the space.
  EXPECT_FALSE(fs::exists(space.path() / "d"));
}

}  // namespace
