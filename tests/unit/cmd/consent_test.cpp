// The scratch-path rule that exempts task scratch files from the consent hint.
#include "cmd/consent.h"

#include <gtest/gtest.h>

namespace vx::cmd {
namespace {

TEST(IsScratchPath, FirstCleanedElementMustBeVxTmp) {
  struct Case {
    const char* path;
    bool want;
  };
  const Case cases[] = {
      {".vx_tmp/t1/notes.md", true},
      {"/.vx_tmp/a", true},
      {"./.vx_tmp/a", true},
      {"a/../.vx_tmp/b", true},
      {".vx_tmp/", true},
      {".vx_tmp", true},
      {"//.vx_tmp/a", false},  // only one leading slash is dropped: the first element is empty
      {".vx_tmp/../a", false},
      {"../.vx_tmp/a", false},
      {".VX_TMP/a", false},
      {".vx_tmpx/a", false},
      {".vx_tmp\\a", false},  // the backslash is no separator
      {"", false},
      {"notes/.vx_tmp/a", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(isScratchPath(c.path), c.want);
  }
}

}  // namespace
}  // namespace vx::cmd

namespace vx::cmd {
namespace {

// The held-back rules over lines as the hook sees them: a word known only at run time leaves the
// answer open unless the rest of the line settles it.
TEST(HeldBackRules, AnswerYesNoOrKnownOnlyWhenItRuns) {
  cli::Command cmd;
  cmd.flags().addBool("temporary", nullptr, false, "");
  cmd.flags().addBool("dry-run", nullptr, false, "");
  cmd.flags().addString("patch", nullptr, "", "");
  cmd.flags().addString("dest-dir", nullptr, "/", "");
  struct Case {
    const char* name;
    HeldBackRule rule;
    std::vector<LineWord> args;
    std::vector<std::pair<std::string, LineWord>> values;
    Maybe held;
  };
  const LineWord later{"$F", false};
  const std::string patch = "*** Begin Patch\n*** Add File: docs/b.md\n+x\n*** End Patch";
  const Case cases[] = {
      {"WriteWebVisible", writeFileHeldBack, {{"docs/a.md"}}, {}, Maybe::Yes},
      {"WriteScratch", writeFileHeldBack, {{".vx_tmp/a.md"}}, {}, Maybe::No},
      {"WriteTemporary", writeFileHeldBack, {{"docs/a.md"}}, {{"temporary", {"true"}}}, Maybe::No},
      {"WritePathLater", writeFileHeldBack, {later}, {}, Maybe::Unknown},
      {"WriteTemporaryLater", writeFileHeldBack, {{"docs/a.md"}}, {{"temporary", later}}, Maybe::Unknown},
      {"WriteTemporarySettlesIt", writeFileHeldBack, {later}, {{"temporary", {"1"}}}, Maybe::No},
      {"PatchScratchOnly", writePatchHeldBack, {{".vx_tmp/x"}}, {}, Maybe::No},
      {"PatchNamesAWebFile", writePatchHeldBack, {{".vx_tmp/x"}}, {{"patch", {patch}}}, Maybe::Yes},
      {"PatchFromStandardInput", writePatchHeldBack, {{".vx_tmp/x"}}, {{"patch", {"-"}}}, Maybe::Unknown},
      {"PatchWebPathSettlesIt", writePatchHeldBack, {{"docs/a.md"}}, {{"patch", later}}, Maybe::Yes},
      {"Upload", uploadHeldBack, {{"a"}}, {}, Maybe::Yes},
      {"UploadDryRunLater", uploadHeldBack, {{"a"}}, {{"dry-run", later}}, Maybe::Unknown},
      {"DeleteDryRun", deleteHeldBack, {{"a"}}, {{"dry-run", {"true"}}}, Maybe::No},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConsentLine line(cmd, c.args);
    for (const auto& [name, value] : c.values) line.setValue(name, value);
    EXPECT_EQ(c.rule(line).applies, c.held);
  }
}

}  // namespace
}  // namespace vx::cmd
