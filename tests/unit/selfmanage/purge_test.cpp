// Finding the removal script: the skill folder of the running program, candidates.
#include "selfmanage/purge.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "run_vx.h"

namespace vx::selfmanage {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The answer is the folder directly under `.agents/skills` in home whose `bin` folder holds the
// program, or an empty string. The name of the program file plays no part, so `vx/bin/vx-anything`
// still gives "vx", while `Bin` or `libexec` in place of `bin` gives nothing.
TEST(SkillDirFromExecutable, NamesTheFolderItIsInstalledIn) {
  const std::string home = "/home/u";
  struct Case {
    const char* executable;
    const char* want;
  };
  // With one more level, as in `skills/team/vx/bin/vx`, neither "team" nor "vx" is returned. An
  // empty executable path gives an empty name too, not an error.
  const Case cases[] = {
      {"/home/u/.agents/skills/vx-codex/bin/vx", "vx-codex"},
      {"/home/u/.agents/skills/vx/bin/vx-anything", "vx"},
      {"/home/u/.agents/skills/./vx-hermes/bin/vx", "vx-hermes"},  // cleaned like any path
      {"/home/u/.agents/skills/vx/libexec/vx", ""},
      {"/home/u/.agents/skills/vx/Bin/vx", ""},
      {"/home/u/.agents/skills/team/vx/bin/vx", ""},  // one level below the skill root only
      {"/home/u/.agents/other/vx/bin/vx", ""},
      {"/usr/local/bin/vx", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.executable);
    EXPECT_EQ(skillDirFromExecutable(home, c.executable), c.want);
  }
}

TEST(SkillDirFromExecutable, ResolvesLinksFirst) {
  TempDir dir;
  // Canonical, so that home and the resolved program path begin alike even where the temporary
  // folder is itself reached through a link.
  const fs::path home = fs::canonical(dir.path());
  const fs::path installed = dir.write(".agents/skills/vx-openclaw/bin/vx-openclaw", "binary");
  const fs::path outside = dir.write("opt/vx", "binary");
  fs::create_directories(home / ".local/bin");
  // Has to come before the first `create_symlink`, which throws where links cannot be made and
  // would fail the test instead of skipping it.
  VX_SKIP_WITHOUT_SYMBOLIC_LINKS();
  // The path of this link holds no skill folder, so "vx-openclaw" can only come from following it
  // to the installed file.
  fs::create_symlink(installed, home / ".local/bin/vx-openclaw");
  fs::create_directories(home / ".agents/skills/vx/bin");
  // The opposite case: read as text this path would give "vx", but its target `opt/vx` lies
  // outside the skill root.
  fs::create_symlink(outside, home / ".agents/skills/vx/bin/vx");

  EXPECT_EQ(skillDirFromExecutable(home.string(), (home / ".local/bin/vx-openclaw").string()), "vx-openclaw");
  // A link inside the skill root to a program elsewhere names no folder.
  EXPECT_EQ(skillDirFromExecutable(home.string(), (home / ".agents/skills/vx/bin/vx").string()), "");
}

// Candidates come in the order installed folder, invoked name, arguments, then plain `vx` as the
// last resort. A script named twice keeps its first place.
TEST(PurgeScriptCandidates, OrderWithoutRepeats) {
  const std::string home = "/home/u";
  const std::string installedHermes = "/home/u/.agents/skills/vx-hermes/bin/vx";
  auto script = [](const char* dir) {
    return test::nativePath("/home/u/.agents/skills/" + std::string(dir) + "/scripts/purge.mjs");
  };
  struct Case {
    const char* name;
    std::string executable;
    std::string invoked;
    std::vector<std::string> args;
    std::vector<std::string> want;
  };
  // In InvokedNameBeforeArguments the name `vx` puts its script first, "Hermes" and "openclaw"
  // follow, and the closing `vx` is dropped as a repeat. The invoked name `vx.exe` adds no
  // candidate, so in ArgumentsInOrder `vx` comes last. "claude-code" and "cc" both stand for the
  // plain `vx` folder, agent names match in either letter case, and unknown words such as "foo"
  // are passed over.
  const Case cases[] = {
      {"InstalledFolderFirst", installedHermes, "vx", {}, {script("vx-hermes"), script("vx")}},
      {"InvokedNameAddsNothingNew", installedHermes, "vx-hermes", {}, {script("vx-hermes"), script("vx")}},
      {"ArgumentsInOrder",
       "/usr/local/bin/vx",
       "vx.exe",
       {"Hermes", "openclaw"},
       {script("vx-hermes"), script("vx-openclaw"), script("vx")}},
      {"InvokedNameBeforeArguments",
       "/usr/local/bin/vx",
       "vx",
       {"Hermes", "openclaw"},
       {script("vx"), script("vx-hermes"), script("vx-openclaw")}},
      {"FinalVxNotRepeated",
       "/usr/local/bin/vx",
       "vx.exe",
       {"claude-code", "hermes"},
       {script("vx"), script("vx-hermes")}},
      {"InvokedByPath", "", "/opt/tools/vx-codex", {"cc"}, {script("vx-codex"), script("vx")}},
      {"UnknownWordsNameNothing", "", "", {"foo", "hermes", "hermes"}, {script("vx-hermes"), script("vx")}},
      {"NothingKnown", "", "", {}, {script("vx")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(purgeScriptCandidates(home, c.args, c.executable, c.invoked), c.want);
  }
}

TEST(ResolvePurgeScriptPath, FirstExistingCandidateElseAllChecked) {
  TempDir dir;
  const std::string home = dir.path().string();
  const std::string vx = test::nativePath(home + "/.agents/skills/vx/scripts/purge.mjs");
  const std::string hermes = test::nativePath(home + "/.agents/skills/vx-hermes/scripts/purge.mjs");

  // The test program is neither installed in a skill folder nor named after an agent.
  auto [none, checked] = resolvePurgeScriptPath(home, {"hermes"});
  // No script exists yet, so the path is empty and the second value lists each place looked at, in
  // candidate order.
  EXPECT_EQ(none, "");
  EXPECT_EQ(checked, (std::vector<std::string>{hermes, vx}));

  // An empty file is enough, since only existence counts. The `vx-hermes` script is still missing,
  // so the search goes on to the second candidate.
  dir.write(".agents/skills/vx/scripts/purge.mjs", "");
  EXPECT_EQ(resolvePurgeScriptPath(home, {"hermes"}).first, vx);
  // Written second on purpose: now both scripts exist, and the earlier candidate has to win over
  // the one found a moment ago.
  dir.write(".agents/skills/vx-hermes/scripts/purge.mjs", "");
  EXPECT_EQ(resolvePurgeScriptPath(home, {"hermes"}).first, hermes);
}

}  // namespace
}  // namespace vx::selfmanage
