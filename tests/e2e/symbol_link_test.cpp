// `symbol_link`: the link into an agent's skill directory and the hooks in its settings file.
#include <filesystem>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "run_in_process.h"

namespace vx::test {
namespace {

namespace fs = std::filesystem;

// A home with the shared skill folder holding the shipped hook template.
class SymbolLinkE2E : public ::testing::Test {
 protected:
  TempDir dir;
  fs::path home = fs::canonical(dir.path());
  fs::path skill = test::nativePath(home / ".agents/skills/vx");
  std::string hookCmd = test::nativePath(skill / "hooks/run-hook.cmd");

  void SetUp() override {
    if (windowsVxUnderTest()) {
      GTEST_SKIP() << "wine makes no symbolic links; the Windows test program runs these in process";
    }
    fs::create_directories(skill / "hooks");
    fs::copy_file(fs::path(VX_SOURCE_DIR) / "skill/vx/hooks/hooks.json", skill / "hooks/hooks.json");
  }

  RunResult link(const std::string& target, RunOptions options = {}) {
    return runInProcess(home, {"symbol_link", target}, options);
  }

  static std::string linkLine(const fs::path& link) { return "vx: symlinked → " + nativePath(link) + "\n"; }
  static std::string registeredLine(const fs::path& settings) {
    return "vx: registered hooks → " + nativePath(settings) + "\n";
  }
};

TEST_F(SymbolLinkE2E, LinksAndRegistersOnceHoweverOftenRun) {
  VX_SKIP_WITHOUT_SYMBOLIC_LINKS();
  const fs::path target = home / "proj/.claude/skills";
  const fs::path settings = home / "proj/.claude/settings.json";
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    RunResult r = link(target.string());
    EXPECT_EQ(r.status, 0) << r;
    EXPECT_EQ(r.out, linkLine(target / "vx") + registeredLine(settings));
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(fs::is_symlink(target / "vx"));
    EXPECT_EQ(fs::read_symlink(target / "vx"), skill);
  }
  nlohmann::json want = nlohmann::json::parse(R"({
    "PreToolUse": [{"matcher": "Bash", "hooks": [{"type": "command"}]}],
    "SessionStart": [{"hooks": [{"type": "command", "async": false}]}]
  })");
  want["PreToolUse"][0]["hooks"][0]["command"] = hookCmd + " pre-tool-use-vx";
  want["SessionStart"][0]["hooks"][0]["command"] = hookCmd + " session-start";
  EXPECT_EQ(nlohmann::json::parse(readFile(settings))["hooks"], want);
  // Recorded once, for purge to undo.
  EXPECT_EQ(nlohmann::json::parse(readFile(home / ".config/vx/links.json")),
            nlohmann::json(
                {{"links", {{{"link", nativePath(target / "vx")}, {"settings", nativePath(settings)}}}}}));
}

TEST_F(SymbolLinkE2E, ReplacesLinksButNeverOtherEntries) {
  VX_SKIP_WITHOUT_SYMBOLIC_LINKS();
  const fs::path target = home / "skills";
  fs::create_directories(target);

  fs::create_symlink(home / "gone", target / "vx");  // dangling
  RunResult dangling = link(target.string());
  EXPECT_EQ(dangling.status, 0) << dangling;
  EXPECT_EQ(fs::read_symlink(target / "vx"), skill);

  fs::remove(target / "vx");
  fs::create_directories(target / "vx");
  dir.write("skills/vx/mine.md", "keep");
  RunResult folder = link(target.string());
  EXPECT_EQ(folder.status, 3) << folder;
  EXPECT_TRUE(
      folder.err.starts_with("Error: " + nativePath(target / "vx") + " exists and is not a symlink\nUsage:"))
      << folder;
  EXPECT_EQ(folder.out, "");
  EXPECT_EQ(readFile(target / "vx/mine.md"), "keep");
}

#ifdef _WIN32
// Windows makes directory symbolic links only with developer mode or elevated rights, and a
// junction in their place otherwise; Wine makes neither: either the link is there and leads to
// the skill, or the command says why not, having changed nothing but the target folder.
TEST_F(SymbolLinkE2E, WindowsLinksOrNamesTheRefusal) {
  const fs::path target = home / "skills";
  RunResult r = link(target.string());
  if (r.status == 0) {
    EXPECT_TRUE(fs::equivalent(target / "vx", skill)) << r;
    return;
  }
  EXPECT_EQ(r.status, 3) << r;
  EXPECT_TRUE(r.err.starts_with("Error: create symlink: symlink " + skill.string() + " ") ||
              r.err.starts_with("Error: create symlink: junction " + skill.string() + " "))
      << r;
  EXPECT_NE(r.err.find("\nUsage:\n"), std::string::npos) << r;
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_FALSE(fs::exists(fs::symlink_status(target / "vx")));
}
#endif

TEST_F(SymbolLinkE2E, SettingsFileChoice) {
  VX_SKIP_WITHOUT_SYMBOLIC_LINKS();
  fs::create_directories(home / "work/.claude");
  struct Case {
    const char* name;
    std::string target;
    fs::path cwd;
    fs::path printedLink;
    fs::path settings;
  };
  const Case cases[] = {
      {"BesideAFolderOnTheWayUp",
       (home / "work/tools/skills").string(),
       {},
       home / "work/tools/skills/vx",
       home / "work/.claude/settings.json"},
      {"NoClaudeFolderAnywhere",
       (home / "elsewhere/skills").string(),
       {},
       home / "elsewhere/skills/vx",
       home / ".claude/settings.json"},
      {"RelativeTarget", "./tools//agent/", home / "work", "tools/agent/vx",
       home / "work/.claude/settings.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = link(c.target, RunOptions{.cwd = c.cwd});
    EXPECT_EQ(r.status, 0) << r;
    EXPECT_EQ(r.out, linkLine(c.printedLink) + registeredLine(c.settings));
    EXPECT_TRUE(fs::exists(c.settings));
  }
  EXPECT_TRUE(fs::is_symlink(home / "work/tools/agent/vx"));
}

TEST_F(SymbolLinkE2E, KeepsOtherSettings) {
  VX_SKIP_WITHOUT_SYMBOLIC_LINKS();
  const fs::path settings = home / ".claude/settings.json";
  dir.write(".claude/settings.json", R"({"model": "opus", "hooks": {"PreToolUse": [
      {"matcher": "Bash", "hooks": [{"type": "command", "command": "guard.sh", "timeout": 9}]}]}})");
  RunResult r = link((home / ".claude/skills").string());
  EXPECT_EQ(r.status, 0) << r;
  const nlohmann::json doc = nlohmann::json::parse(readFile(settings));
  EXPECT_EQ(doc["model"], "opus");
  ASSERT_EQ(doc["hooks"]["PreToolUse"].size(), 2u);
  EXPECT_EQ(
      doc["hooks"]["PreToolUse"][0],
      nlohmann::json::parse(
          R"({"matcher": "Bash", "hooks": [{"type": "command", "command": "guard.sh", "timeout": 9}]})"));
  EXPECT_EQ(doc["hooks"]["PreToolUse"][1]["hooks"][0]["command"], hookCmd + " pre-tool-use-vx");
}

TEST_F(SymbolLinkE2E, InvalidSettingsOnlyWarn) {
  VX_SKIP_WITHOUT_SYMBOLIC_LINKS();
  const fs::path settings = home / "p/.claude/settings.json";
  dir.write("p/.claude/settings.json", "{\"model\": ");
  RunResult r = link((home / "p/.claude/skills").string());
  EXPECT_EQ(r.status, 0) << r;
  const std::string warning = "vx: warning: could not register hooks in " + nativePath(settings) +
                              ": parse " + nativePath(settings) +
                              ": [json.exception.parse_error.101] parse error";
  EXPECT_TRUE(r.out.starts_with(linkLine(home / "p/.claude/skills/vx") + warning)) << r;
  EXPECT_TRUE(r.out.ends_with("\n")) << r;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(readFile(settings), "{\"model\": ");
  EXPECT_TRUE(fs::is_symlink(home / "p/.claude/skills/vx"));
}

TEST_F(SymbolLinkE2E, Failures) {
  struct Case {
    const char* name;
    std::string target;
    std::string firstLine;
  };
  dir.write("file", "");
  const Case cases[] = {
      {"TargetUnderAFile", (home / "file/skills").string(),
       "Error: create target directory: mkdir " + (home / "file").string() + ": Not a directory\n"},
      {"EmptyTarget", "", "Error: create target directory: mkdir : No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = link(c.target);
    EXPECT_EQ(r.status, 3) << r;
    EXPECT_TRUE(r.err.starts_with(c.firstLine + "Usage:\n")) << r;
    EXPECT_EQ(r.out, "");
  }

  fs::remove_all(skill);
  RunResult missing = link((home / "skills").string());
  EXPECT_EQ(missing.status, 3) << missing;
  EXPECT_TRUE(
      missing.err.starts_with("Error: vx skill not found at " + skill.string() +
                              ". Please install first: pnpm add @lumo/vx-cli (or @lumora/vx-cli for public "
                              "npm)\nUsage:\n"))
      << missing;
  EXPECT_FALSE(fs::exists(home / "skills"));
}

// A target of 30,000 elements is over the platform's path limit: refused before any folder is
// made, where creating it element by element once exhausted the stack.
TEST_F(SymbolLinkE2E, RefusesATargetOverThePathLimit) {
  std::string target = "d";
  for (int i = 1; i < 30000; ++i) target += "/d";
  RunResult r = link(target, RunOptions{.cwd = home});
  EXPECT_EQ(r.status, 3) << r.status;
  EXPECT_TRUE(
      r.err.starts_with("Error: create target directory: mkdir " + target + ": File name too long\nUsage:\n"))
      << r.err.substr(0, 200);
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(fs::exists(home / "d"));
}

#ifndef _WIN32  // FIFOs are POSIX's
// A FIFO where the settings file belongs is not waited on: the link is made and the hooks are
// reported as not registered.
TEST_F(SymbolLinkE2E, SettingsThatAreNotAFileOnlyWarn) {
  const fs::path settings = home / "p/.claude/settings.json";
  fs::create_directories(settings.parent_path());
  ASSERT_EQ(::mkfifo(settings.c_str(), 0600), 0);
  RunResult r = link((home / "p/.claude/skills").string());
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_EQ(r.out, linkLine(home / "p/.claude/skills/vx") + "vx: warning: could not register hooks in " +
                       settings.string() + ": read " + settings.string() + ": not a regular file\n");
  EXPECT_TRUE(fs::is_fifo(settings));
}
#endif

}  // namespace
}  // namespace vx::test
