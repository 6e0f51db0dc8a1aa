// `symbol_link`: the link into an agent's skill directory and the hooks in its settings file.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "run_in_process.h"
#include "selfmanage/hook_command.h"
#ifndef _WIN32
#include "user_home.h"
#endif

namespace vx::test {
namespace {

namespace fs = std::filesystem;

// A home with the shared skill folder holding the shipped hook template.
class SymbolLinkE2E : public ::testing::Test {
 protected:
  TempDir dir;
  // canonical resolves links in the temporary directory's own path, so the paths built from it can
  // be compared with what vx prints and with what read_symlink returns.
  fs::path home = fs::canonical(dir.path());
  fs::path skill = test::nativePath(home / ".agents/skills/vx");
  std::string hookCmd = test::nativePath(skill / "hooks/run-hook.cmd");
  // As registered: quoted for the host's shell.
  std::string quotedHook = selfmanage::quotedHookScript(hookCmd, selfmanage::kHostHookShell).value();

  void SetUp() override {
    if (windowsVxUnderTest()) {
      GTEST_SKIP() << "wine makes no symbolic links; the Windows test program runs these in process";
    }
    // The command refuses to run without this folder, as Failures shows. Only the template is
    // copied, not the hook script: the tests of this class check what is registered and don't run
    // it.
    fs::create_directories(skill / "hooks");
    fs::copy_file(fs::path(VX_SOURCE_DIR) / "skill/vx/hooks/hooks.json", skill / "hooks/hooks.json");
  }

  RunResult link(const std::string& target, RunOptions options = {}) {
    return runInProcess(home, {"symbol_link", target}, options);
  }

  static std::string linkLine(const fs::path& link) { return "vx: symlinked → " + nativePath(link) + "\n"; }
  static std::string registeredLine(const fs::path& settings) {
    // The file name alone decides on the added note: settings.local.json gets it, the
    // settings.json in the user's home doesn't.
    const bool personal = settings.filename() == "settings.local.json";
    return "vx: registered hooks → " + nativePath(settings) +
           (personal ? " (personal: keep it and the link out of version control)" : "") + "\n";
  }
};

TEST_F(SymbolLinkE2E, LinksAndRegistersOnceHoweverOftenRun) {
  VX_SKIP_WITHOUT_SYMBOLIC_LINKS();
  const fs::path target = home / "proj/.claude/skills";
  // A project's personal file: its settings.json is checked in for everyone who clones it.
  const fs::path settings = home / "proj/.claude/settings.local.json";
  // The second run finds its own link and hooks in place. It must print the same lines, report no
  // error and add no second entry.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    RunResult r = link(target.string());
    EXPECT_EQ(r.status, 0) << r;
    EXPECT_EQ(r.out, linkLine(target / "vx") + registeredLine(settings));
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(fs::is_symlink(target / "vx"));
    EXPECT_EQ(fs::read_symlink(target / "vx"), skill);
  }
  // The commands are filled in below because they hold this test's temporary path. Comparing the
  // whole hooks object also catches duplicates: a second PreToolUse entry would make the lists
  // differ.
  nlohmann::json want = nlohmann::json::parse(R"({
    "PreToolUse": [{"matcher": "Bash", "hooks": [{"type": "command"}]}],
    "SessionStart": [{"hooks": [{"type": "command", "async": false}]}]
  })");
  // One script serves both events; the word after its path tells it which one it was called for.
  want["PreToolUse"][0]["hooks"][0]["command"] = quotedHook + " pre-tool-use-vx";
  want["SessionStart"][0]["hooks"][0]["command"] = quotedHook + " session-start";
  EXPECT_EQ(nlohmann::json::parse(readFile(settings))["hooks"], want);
  // Registering in the personal file must not create the shared one as a side effect.
  EXPECT_FALSE(fs::exists(home / "proj/.claude/settings.json"));
  // Recorded once, for purge to undo.
  EXPECT_EQ(nlohmann::json::parse(readFile(home / ".config/vx/links.json")),
            nlohmann::json({{"links",
                             {{{"link", nativePath(target / "vx")},
                               {"settings", nativePath(settings)},
                               {"sharedSettings", nativePath(home / "proj/.claude/settings.json")}}}}}));
}

// vx's hooks that an earlier vx wrote into a project's checked-in settings.json move to its
// personal file; everything else there stays as it was.
TEST_F(SymbolLinkE2E, ProjectHooksMoveOutOfTheSharedFile) {
  VX_SKIP_WITHOUT_SYMBOLIC_LINKS();
  const fs::path shared = home / "proj/.claude/settings.json";
  const nlohmann::json others =
      nlohmann::json::parse(R"({"Stop": [{"hooks": [{"type": "command", "command": "notify.sh"}]}]})");
  nlohmann::json before = {{"model", "opus"}, {"hooks", others}};
  // Uses the bare hookCmd and not quotedHook, the form registered today. vx has to recognise its
  // hook in this form too, or the project would keep it in both files.
  before["hooks"]["PreToolUse"] = {
      {{"matcher", "Bash"}, {"hooks", {{{"type", "command"}, {"command", hookCmd + " pre-tool-use-vx"}}}}}};
  dir.write("proj/.claude/settings.json", before.dump(2));
  RunResult r = link((home / "proj/.claude/skills").string());
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_EQ(r.out, linkLine(home / "proj/.claude/skills/vx") +
                       registeredLine(home / "proj/.claude/settings.local.json") +
                       "vx: removed vx's hooks from " + nativePath(shared) + "\n");
  // PreToolUse is gone as a key, not left behind as an empty list, while the Stop hook and the
  // model remain. Key order doesn't matter in this comparison.
  EXPECT_EQ(nlohmann::json::parse(readFile(shared)), (nlohmann::json{{"hooks", others}, {"model", "opus"}}));
  // size() of a JSON object counts its keys: PreToolUse and SessionStart.
  EXPECT_EQ(nlohmann::json::parse(readFile(home / "proj/.claude/settings.local.json"))["hooks"].size(), 2u);

  // Run again: nothing of vx's is left there to move, and the file is not written.
  const std::string kept = readFile(shared);
  RunResult again = link((home / "proj/.claude/skills").string());
  // There is no "removed" line this time, as nothing was removed.
  EXPECT_EQ(again.out, linkLine(home / "proj/.claude/skills/vx") +
                           registeredLine(home / "proj/.claude/settings.local.json"));
  // Compared as text and not as JSON, so a change in spacing or key order would show as well.
  EXPECT_EQ(readFile(shared), kept);
}

TEST_F(SymbolLinkE2E, ReplacesLinksButNeverOtherEntries) {
  VX_SKIP_WITHOUT_SYMBOLIC_LINKS();
  const fs::path target = home / "skills";
  fs::create_directories(target);

  // fs::exists follows links and would report nothing here, yet the name is taken and a new link
  // can't be created over it. The command has to look at the link itself and replace it.
  fs::create_symlink(home / "gone", target / "vx");  // dangling
  RunResult dangling = link(target.string());
  EXPECT_EQ(dangling.status, 0) << dangling;
  EXPECT_EQ(fs::read_symlink(target / "vx"), skill);

  fs::remove(target / "vx");
  // Now a real folder with a user's file stands where the link belongs. Replacing it would destroy
  // that file, so the command must refuse.
  fs::create_directories(target / "vx");
  dir.write("skills/vx/mine.md", "keep");
  RunResult folder = link(target.string());
  EXPECT_EQ(folder.status, 3) << folder;
  EXPECT_TRUE(
      folder.err.starts_with("Error: " + nativePath(target / "vx") + " exists and is not a symlink\nUsage:"))
      << folder;
  // Nothing on stdout means that no hooks were reported as registered either: the command stops at
  // the link.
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
    // equivalent compares the folders that the two paths lead to, so it accepts a symbolic link
    // and a junction alike.
    EXPECT_TRUE(fs::equivalent(target / "vx", skill)) << r;
    return;
  }
  EXPECT_EQ(r.status, 3) << r;
  // Either message is fine, as it depends on which of the two the system refused last.
  EXPECT_TRUE(r.err.starts_with("Error: create symlink: symlink " + skill.string() + " ") ||
              r.err.starts_with("Error: create symlink: junction " + skill.string() + " "))
      << r;
  EXPECT_NE(r.err.find("\nUsage:\n"), std::string::npos) << r;
  EXPECT_EQ(r.out, "");
  // The target folder is made before the link is tried, so it stays after the refusal.
  EXPECT_TRUE(fs::is_directory(target));
  // symlink_status doesn't follow links, so a half-made link that leads nowhere would be found
  // too.
  EXPECT_FALSE(fs::exists(fs::symlink_status(target / "vx")));
}
#endif

TEST_F(SymbolLinkE2E, SettingsFileChoice) {
  VX_SKIP_WITHOUT_SYMBOLIC_LINKS();
  // The only .claude folder at the start. The cases share this home, so the second one adds
  // home/.claude for the third.
  fs::create_directories(home / "work/.claude");
  struct Case {
    const char* name;
    std::string target;
    fs::path cwd;
    // A relative target is printed as a relative path, tidied but not made absolute.
    fs::path printedLink;
    fs::path settings;
  };
  // The search goes up from the target to the nearest .claude folder. For work/tools/skills there
  // is none in work/tools, but work has one, so its personal file is used. For elsewhere/skills
  // none is found and the home's own settings.json is used. RelativeTarget runs when home/.claude
  // exists as well, and still gets work/.claude because that is nearer.
  const Case cases[] = {
      {"BesideAFolderOnTheWayUp",
       (home / "work/tools/skills").string(),
       {},
       home / "work/tools/skills/vx",
       home / "work/.claude/settings.local.json"},
      {"NoClaudeFolderAnywhere",
       (home / "elsewhere/skills").string(),
       {},
       home / "elsewhere/skills/vx",
       home / ".claude/settings.json"},
      {"RelativeTarget", "./tools//agent/", home / "work", "tools/agent/vx",
       home / "work/.claude/settings.local.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = link(c.target, RunOptions{.cwd = c.cwd});
    EXPECT_EQ(r.status, 0) << r;
    EXPECT_EQ(r.out, linkLine(c.printedLink) + registeredLine(c.settings));
    EXPECT_TRUE(fs::exists(c.settings));
  }
  // Shows that the relative target was resolved against the run's working directory:
  // `./tools//agent/` from work became work/tools/agent.
  EXPECT_TRUE(fs::is_symlink(home / "work/tools/agent/vx"));
}

TEST_F(SymbolLinkE2E, KeepsOtherSettings) {
  VX_SKIP_WITHOUT_SYMBOLIC_LINKS();
  // The .claude folder in the home is the user's own and not a project's, so hooks go into
  // settings.json and not into settings.local.json.
  const fs::path settings = home / ".claude/settings.json";
  dir.write(".claude/settings.json", R"({"model": "opus", "hooks": {"PreToolUse": [
      {"matcher": "Bash", "hooks": [{"type": "command", "command": "guard.sh", "timeout": 9}]}]}})");
  RunResult r = link((home / ".claude/skills").string());
  EXPECT_EQ(r.status, 0) << r;
  const nlohmann::json doc = nlohmann::json::parse(readFile(settings));
  EXPECT_EQ(doc["model"], "opus");
  // vx adds an entry of its own after the existing one, even though both match Bash. Merging them
  // would change an entry that belongs to someone else.
  ASSERT_EQ(doc["hooks"]["PreToolUse"].size(), 2u);
  EXPECT_EQ(
      doc["hooks"]["PreToolUse"][0],
      nlohmann::json::parse(
          R"({"matcher": "Bash", "hooks": [{"type": "command", "command": "guard.sh", "timeout": 9}]})"));
  EXPECT_EQ(doc["hooks"]["PreToolUse"][1]["hooks"][0]["command"], quotedHook + " pre-tool-use-vx");
}

TEST_F(SymbolLinkE2E, InvalidSettingsOnlyWarn) {
  VX_SKIP_WITHOUT_SYMBOLIC_LINKS();
  const fs::path settings = home / "p/.claude/settings.local.json";
  // Cut off after the colon, so the parser fails at the end of the input.
  dir.write("p/.claude/settings.local.json", "{\"model\": ");
  RunResult r = link((home / "p/.claude/skills").string());
  // Still a success: the link was made, and the settings problem is only a warning. It goes to
  // stdout with the other lines, so stderr stays empty.
  EXPECT_EQ(r.status, 0) << r;
  const std::string warning = "vx: warning: could not register hooks in " + nativePath(settings) +
                              ": parse " + nativePath(settings) +
                              ": [json.exception.parse_error.101] parse error";
  // Only the start of the JSON library's message is compared, up to its error id; the detail after
  // it is left open.
  EXPECT_TRUE(r.out.starts_with(linkLine(home / "p/.claude/skills/vx") + warning)) << r;
  EXPECT_TRUE(r.out.ends_with("\n")) << r;
  EXPECT_EQ(r.err, "");
  // The file can't be understood, so it must be left exactly as the user had it, not replaced by a
  // fresh one.
  EXPECT_EQ(readFile(settings), "{\"model\": ");
  EXPECT_TRUE(fs::is_symlink(home / "p/.claude/skills/vx"));
}

TEST_F(SymbolLinkE2E, Failures) {
  struct Case {
    const char* name;
    std::string target;
    std::string firstLine;
  };
  // A plain file where the target path needs a folder.
  dir.write("file", "");
  // The first message names the path that couldn't be made, home/file, and not the full target
  // below it. An empty target isn't taken as the current folder; it fails with nothing after
  // `mkdir `.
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

  // Has to come after the loop: the cases above need the skill in place to get as far as the
  // target folder.
  fs::remove_all(skill);
  RunResult missing = link((home / "skills").string());
  EXPECT_EQ(missing.status, 3) << missing;
  EXPECT_TRUE(
      missing.err.starts_with("Error: vx skill not found at " + skill.string() +
                              ". Please install first: pnpm add @lumo/vx-cli (or @lumora/vx-cli for public "
                              "npm)\nUsage:\n"))
      << missing;
  // The skill is looked for before anything is created, so a failed run leaves no empty target
  // folder behind.
  EXPECT_FALSE(fs::exists(home / "skills"));
}

// A target of 30,000 elements is over the platform's path limit: refused before any folder is
// made, where creating it element by element once exhausted the stack.
TEST_F(SymbolLinkE2E, RefusesATargetOverThePathLimit) {
  std::string target = "d";
  // Adds 29,999 times "/d" to the first "d": 30,000 elements and 59,999 characters, while Linux
  // allows 4,096 bytes in a path.
  for (int i = 1; i < 30000; ++i) target += "/d";
  RunResult r = link(target, RunOptions{.cwd = home});
  // Prints the status alone, since the whole result would put the 60,000-character path into the
  // test log. The next check cuts stderr to 200 characters for the same reason.
  EXPECT_EQ(r.status, 3) << r.status;
  EXPECT_TRUE(
      r.err.starts_with("Error: create target directory: mkdir " + target + ": File name too long\nUsage:\n"))
      << r.err.substr(0, 200);
  EXPECT_EQ(r.out, "");
  // Not even the first element was made, so the length is checked before the first mkdir.
  EXPECT_FALSE(fs::exists(home / "d"));
}

#ifndef _WIN32  // FIFOs are POSIX's
// A FIFO where the settings file belongs is not waited on: the link is made and the hooks are
// reported as not registered.
TEST_F(SymbolLinkE2E, SettingsThatAreNotAFileOnlyWarn) {
  const fs::path settings = home / "p/.claude/settings.local.json";
  fs::create_directories(settings.parent_path());
  // Opening a FIFO for reading waits until someone opens it for writing. Nobody does here, so a
  // command that simply opened its settings file would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo(settings.c_str(), 0600), 0);
  RunResult r = link((home / "p/.claude/skills").string());
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_EQ(r.out, linkLine(home / "p/.claude/skills/vx") + "vx: warning: could not register hooks in " +
                       settings.string() + ": read " + settings.string() + ": not a regular file\n");
  // The FIFO is still there: vx neither replaced it nor wrote settings over it.
  EXPECT_TRUE(fs::is_fifo(settings));
}

// In every shape of home, beside other tools' hooks and the user's own: the registered commands,
// run as the host runs them, remind and ask; every hook that is not vx's stays.
TEST(SymbolLinkInUsersHomes, HooksRunAsTheHostRunsThem) {
  if (windowsVxUnderTest()) GTEST_SKIP() << "wine makes no symbolic links, so vx.exe cannot link the skill";
  for (const std::string& name : userHomeNames()) {
    SCOPED_TRACE(name);
    UserHome home(name);
    home.installSkill();
    // Written before the link is made, so that vx has to fit its hooks in among those of others.
    const fs::path settings = home.writeOthersSettings();
    RunResult r = runInProcess(home.path(), {"symbol_link", (home.path() / ".claude/skills").string()},
                               RunOptions{.env = home.env()});
    EXPECT_EQ(r.status, 0) << r;
    // The settings file is the one in the user's home, so the line has no note about version
    // control.
    EXPECT_EQ(r.out, "vx: symlinked → " + (home.path() / ".claude/skills/vx").string() +
                         "\nvx: registered hooks → " + settings.string() + "\n");

    const auto others = nlohmann::json::parse(home.othersSettings())["hooks"];
    const auto hooks = nlohmann::json::parse(readFile(settings))["hooks"];
    // ASSERT, because the checks below index into this list.
    ASSERT_EQ(hooks["PreToolUse"].size(), 4u) << hooks;
    EXPECT_EQ(hooks["PreToolUse"][0], others["PreToolUse"][0]);
    // Checked against a literal and not against `others` like its neighbours: my-guard.sh must be
    // the one hook this entry holds after the run.
    EXPECT_EQ(hooks["PreToolUse"][1]["hooks"],
              nlohmann::json::parse(R"([{"type": "command", "command": "my-guard.sh"}])"));
    EXPECT_EQ(hooks["PreToolUse"][2], others["PreToolUse"][2]);
    EXPECT_EQ(hooks["SessionStart"][0], others["SessionStart"][0]);

    // The path is quoted inside the command, and the quoting has to hold in both shells for every
    // shape of home.
    for (const char* shell : {"/bin/sh", "/bin/bash"}) {
      SCOPED_TRACE(shell);
      // The command is taken from the settings file as registered and not rebuilt here, so a
      // mistake in its quoting shows up when the shell runs it.
      RunResult start = home.runAsHost(hookCommandEndingWith(settings, "session-start"),
                                       hostSessionStartEvent("s1"), shell);
      EXPECT_EQ(start.status, 0) << start;
      EXPECT_EQ(start.err, "") << start;
      EXPECT_TRUE(start.out.starts_with("vx is available for the team's shared knowledge store (spaces)"))
          << start;
      // Node.js loads no module from a POSIX path holding a backslash: the reminder then names no
      // session id, and still says the rest.
      const bool nodeLoads = name.find('\\') == std::string::npos;
      // Compares two booleans, so it checks both ways: the session id must be in the reminder when
      // Node.js can load the module, and must be missing when it can't.
      EXPECT_EQ(start.out.find("pass --task-id 's1'") != std::string::npos, nodeLoads) << start;

      // --yes would skip vx's own confirmation, so the hook has to answer "ask" to put the
      // deletion to the user.
      RunResult asked = home.runAsHost(hookCommandEndingWith(settings, "pre-tool-use-vx"),
                                       hostPreToolUseEvent("vx delete docs/old.md --yes"), shell);
      EXPECT_EQ(asked.status, 0) << asked;
      EXPECT_EQ(asked.err, "") << asked;
      EXPECT_EQ(permissionDecision(asked), "ask") << asked;
    }
  }
}

// A home whose path no hook command can carry gets the link, a warning naming why, and no hook.
TEST(SymbolLinkInUsersHomes, APathNoCommandCanCarryOnlyWarns) {
  if (windowsVxUnderTest()) GTEST_SKIP() << "wine makes no symbolic links, so vx.exe cannot link the skill";
  // POSIX allows a line break in a folder name, so such a home can really be created.
  UserHome home("line\nbreak");
  home.installSkill();
  const fs::path settings = home.path() / ".claude/settings.json";
  RunResult r = runInProcess(home.path(), {"symbol_link", (home.path() / ".claude/skills").string()},
                             RunOptions{.env = home.env()});
  EXPECT_EQ(r.status, 0) << r;
  // The message is checked in two parts, before and after the script's path. How the path is
  // written between the quotes is left open.
  EXPECT_TRUE(r.out.starts_with("vx: symlinked → " + (home.path() / ".claude/skills/vx").string() +
                                "\nvx: warning: could not register hooks in " + settings.string() +
                                ": the hook script's path \""))
      << r;
  EXPECT_TRUE(r.out.ends_with(" cannot be written safely in a hook command (it holds a line break)\n")) << r;
  // There was no settings file before the run, and a failed registration must not leave an empty
  // one behind.
  EXPECT_FALSE(fs::exists(settings));
  EXPECT_TRUE(fs::is_symlink(home.path() / ".claude/skills/vx"));
}
#endif

}  // namespace
}  // namespace vx::test
