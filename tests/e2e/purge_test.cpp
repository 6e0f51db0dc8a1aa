// `purge`: finding the removal script, running it with node, and what the shipped script removes.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/process.h"
#include "run_vx.h"
#include "text/strings.h"
#include "user_home.h"

namespace vx::test {
namespace {

namespace fs = std::filesystem;

fs::path writeExecutable(const TempDir& dir, const std::string& relative, const std::string& content) {
  fs::path p = dir.write(relative, content);
  fs::permissions(p, fs::perms(0755));
  return p;
}

// Records its arguments, NODE_PATH and standard input, one per line, in $FAKE_RECORD.
constexpr const char* kFakeNode = R"sh(#!/bin/sh
: > "$FAKE_RECORD"
for a in "$@"; do printf '%s\n' "$a" >> "$FAKE_RECORD"; done
printf 'NODE_PATH=%s\n' "${NODE_PATH-<unset>}" >> "$FAKE_RECORD"
printf 'stdin=%s\n' "$(cat)" >> "$FAKE_RECORD"
echo "fake node ran"
echo "fake node err" >&2
exit "${FAKE_NODE_STATUS:-0}"
)sh";

// Answers `npm root -g` with $FAKE_NPM_ROOT; its error output must not reach the user.
constexpr const char* kFakeNpmRoot = R"sh(#!/bin/sh
if [ "$1 $2" = "root -g" ]; then
  echo "  $FAKE_NPM_ROOT  "
  echo "npm noise" >&2
  exit "${FAKE_NPM_STATUS:-0}"
fi
exit 1
)sh";

// Runs `vx purge` in a temporary home where node and npm are the scripts above. Tests place empty
// purge scripts with install(), run purge(), then compare the file the fake node wrote with
// seen(). That file is emptied at the start of each fake node run, so it describes the latest one
// only.
class PurgeE2E : public ::testing::Test {
 protected:
  TempDir dir;
  // Resolved through symlinks so that expected paths match those vx prints when the temporary
  // folder is itself reached by a link. The members initialise in this order, `dir` then `home`
  // then `record`, and each needs the one before.
  fs::path home = fs::canonical(dir.path());
  fs::path record = home / "node.log";
  std::map<std::string, std::string> env;

  // A skip here also keeps the test body from running, so no test sees the half-made environment.
  void SetUp() override {
    if (windowsVxUnderTest()) {
      GTEST_SKIP() << "the stand-ins for node and npm are sh scripts, which vx.exe cannot start";
    }
    writeExecutable(dir, "fakebin/node", kFakeNode);
    writeExecutable(dir, "fakebin/npm", kFakeNpmRoot);
    // A PATH of just this folder has neither node nor npm on it; the failure cases use it.
    fs::create_directories(home / "emptybin");
    env = {{"PATH", (home / "fakebin").string() + ":/usr/bin:/bin"}, {"FAKE_RECORD", record.string()}};
  }

  std::string script(const std::string& skillDir) const {
    return (home / ".agents/skills" / skillDir / "scripts/purge.mjs").string();
  }
  // The script can be empty: the fake node only records its path and never opens it.
  void install(const std::string& skillDir) const {
    dir.write(".agents/skills/" + skillDir + "/scripts/purge.mjs", "");
  }

  // emplace leaves keys that are already there, so what a test sets wins over the fixture's
  // defaults. A case that sets only PATH keeps that PATH and still gets FAKE_RECORD.
  RunResult purge(const std::vector<std::string>& args, RunOptions options = {}) {
    for (const auto& [k, v] : env) options.env.emplace(k, v);
    std::vector<std::string> full{"purge"};
    full.insert(full.end(), args.begin(), args.end());
    return runProgram(home, full, options);
  }

  // What the fake node saw: its arguments, then NODE_PATH and standard input.
  std::string seen(const std::vector<std::string>& args, const std::string& nodePath = "<unset>") const {
    // For {"a"} this gives "a\nNODE_PATH=<unset>\nstdin=\n". Standard input is expected to be
    // empty in every run, whatever was given to vx.
    std::string s;
    for (const auto& a : args) s += a + "\n";
    return s + "NODE_PATH=" + nodePath + "\nstdin=\n";
  }
};

// vx passes the arguments on without judging them: the unknown "foo" reaches the script, " Hermes
// " keeps its blanks and "two words" stays one argument. The script's two output streams come
// through, but the text typed to vx must not reach it.
TEST_F(PurgeE2E, RunsTheScriptWithTheArgumentsUnchanged) {
  install("vx");
  struct Case {
    std::vector<std::string> args;
  };
  const Case cases[] = {{{}}, {{"cc", "openclaw"}}, {{"foo"}}, {{" Hermes ", "two words"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    RunResult r = purge(c.args, RunOptions{.stdinText = "typed input"});
    EXPECT_EQ(r.status, 0) << r;
    EXPECT_EQ(r.out, "fake node ran\n");
    EXPECT_EQ(r.err, "fake node err\n");
    std::vector<std::string> want{script("vx")};
    want.insert(want.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(readFile(record), seen(want));
  }
}

// All three scripts exist, so the recorded path shows which one was preferred. The folder the
// running binary lies in decides first, then the name it was started under; the agent named as an
// argument overrules neither.
TEST_F(PurgeE2E, PrefersTheScriptOfTheRunningInstall) {
  install("vx");
  install("vx-hermes");
  install("vx-openclaw");

  const fs::path installed = home / ".agents/skills/vx-hermes/bin/vx";
  fs::create_directories(installed.parent_path());
  // A real copy, so that the program's own location is inside the vx-hermes folder. It is asked to
  // purge openclaw, yet the script of vx-hermes must run.
  fs::copy_file(VX_BINARY, installed);
  RunResult fromInstall = purge({"openclaw"}, RunOptions{.binary = installed.string()});
  EXPECT_EQ(fromInstall.status, 0) << fromInstall;
  EXPECT_EQ(readFile(record), seen({script("vx-hermes"), "openclaw"}));

  // Only the name it is started under differs here; the binary is still the built one, which lies
  // in no skill folder.
  RunResult byName = purge({"cc"}, RunOptions{.argv0 = "/opt/bin/vx-openclaw"});
  EXPECT_EQ(byName.status, 0) << byName;
  EXPECT_EQ(readFile(record), seen({script("vx-openclaw"), "cc"}));

  RunResult byArgument = purge({"hermes"});
  EXPECT_EQ(byArgument.status, 0) << byArgument;
  EXPECT_EQ(readFile(record), seen({script("vx"), "hermes"}));  // started as vx: its folder comes first
}

TEST_F(PurgeE2E, Failures) {
  struct Case {
    const char* name;
    bool scriptInstalled;
    std::map<std::string, std::string> env;
    std::string wantErr;
  };
  const Case cases[] = {
      // The script is looked for before node.
      {"NoScript",
       false,
       {{"PATH", (home / "emptybin").string()}},
       "Error: vx: purge script not found (checked: " + script("vx") + ", " + script("vx-hermes") +
           ") — reinstall vx (npm install -g @lumo/vx-cli-hermes)\n"},
      {"NoNode",
       true,
       {{"PATH", (home / "emptybin").string()}},
       "Error: vx: purge requires node on PATH: exec: \"node\": executable file not found in $PATH\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(home / ".agents");
    if (c.scriptInstalled) install("vx");
    RunOptions options;
    options.env = c.env;
    RunResult r = purge({"hermes"}, options);
    EXPECT_EQ(r.status, 3) << r;
    EXPECT_TRUE(r.err.starts_with(c.wantErr + "Usage:\n  vx purge [cc|hermes|openclaw]...")) << r;
  }
}

// A script that fails has said what went wrong: its lines alone, status 1, no usage text. One
// that cannot say it (ended by a signal) gets vx's one line.
TEST_F(PurgeE2E, AFailingScriptHasTheLastWord) {
  install("vx");
  struct Case {
    const char* name;
    std::string nodeStatus;
    std::string wantErr;
  };
  const Case cases[] = {
      {"ExitStatus", "2", "fake node err\n"},
      {"Killed", "kill", "fake node err\nvx: purge failed: signal: killed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.nodeStatus == "kill") {
      writeExecutable(dir, "fakebin/node", "#!/bin/sh\necho 'fake node err' >&2\nkill -KILL $$\n");
    }
    RunOptions options;
    options.env = {{"FAKE_NODE_STATUS", c.nodeStatus}};
    RunResult r = purge({"hermes"}, options);
    EXPECT_EQ(r.status, 1) << r;
    EXPECT_EQ(r.out, c.nodeStatus == "kill" ? "" : "fake node ran\n") << r;
    EXPECT_EQ(r.err, c.wantErr) << r;
  }
}

TEST_F(PurgeE2E, ModuleFoldersGoOnNodePath) {
  install("vx");
  const fs::path root = home / "npm-root";
  // Two of these should count. @lumo/vx-cli and vx-cli-legacy are vx packages holding yaml; the
  // hermes package lacks yaml, and left-pad has it but is not a vx package.
  for (const char* folder : {"@lumo/vx-cli/node_modules/yaml", "@lumo/vx-cli-hermes/node_modules/other",
                             "vx-cli-legacy/node_modules/yaml", "left-pad/node_modules/yaml"}) {
    fs::create_directories(root / folder);
  }
  // The node_modules folder beside the script itself, as against those found below npm's global
  // root.
  const std::string own = (home / ".agents/skills/vx/scripts/node_modules").string();
  const std::string global =
      (root / "@lumo/vx-cli/node_modules").string() + ":" + (root / "vx-cli-legacy/node_modules").string();

  struct Case {
    const char* name;
    bool ownYaml;
    std::map<std::string, std::string> env;
    std::string want;
  };
  // The expected order is global folders, the script's own, then the old NODE_PATH. The fake npm
  // prints the root between blanks, so the first case also needs vx to trim it. When npm exits
  // with 1 its output is ignored, even though it printed a usable root. With nothing found and no
  // old value the variable must be unset, not empty; the fake node writes <unset> only in the
  // first of those.
  const Case cases[] = {
      {"GlobalThenOwnThenOld",
       true,
       {{"FAKE_NPM_ROOT", root.string()}, {"NODE_PATH", "/old"}},
       global + ":" + own + ":/old"},
      {"NpmFails",
       true,
       {{"FAKE_NPM_ROOT", root.string()}, {"FAKE_NPM_STATUS", "1"}, {"NODE_PATH", "/old"}},
       own + ":/old"},
      {"NpmRootEmpty", false, {{"FAKE_NPM_ROOT", ""}}, "<unset>"},
      {"NothingFoundKeepsOld",
       false,
       {{"FAKE_NPM_ROOT", (home / "missing").string()}, {"NODE_PATH", "/old"}},
       "/old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what an earlier case made, so that ownYaml alone decides whether the script's folder
    // counts. An empty yaml folder is enough for that.
    fs::remove_all(own);
    if (c.ownYaml) fs::create_directories(fs::path(own) / "yaml");
    RunOptions options;
    options.env = c.env;
    RunResult r = purge({}, options);
    EXPECT_EQ(r.status, 0) << r;
    EXPECT_EQ(r.err, "fake node err\n");  // nothing of npm's
    EXPECT_EQ(readFile(record), seen({script("vx")}, c.want));
  }
}

// The shipped purge.mjs, run by the real node against a home set up by scripts/install. A fake
// npm first on PATH lists two vx packages as installed and records what it is asked to do.
class PurgeScriptE2E : public ::testing::Test {
 protected:
  TempDir dir;
  fs::path home = fs::canonical(dir.path());
  fs::path skills = home / ".agents/skills";
  fs::path commands = home / ".local/bin";
  // Empty until SetUp has found the real node.
  std::string nodeDir;
  fs::path nodeOnly = home / "nodeonly";  // node without npm

  // Order matters: the tools come first, then the installer fills the skills and commands folders,
  // then the credentials are written so that tests can tell whether purge keeps them. A failed
  // install stops here, and the test body does not run.
  void SetUp() override {
    auto node = lookPath("node");
    if (!node) GTEST_SKIP() << "node is not installed";
    nodeDir = fs::path(*node).parent_path().string();
    fs::create_directories(nodeOnly);
    // A link in a folder of its own, because the real node's folder often holds npm as well.
    fs::create_symlink(*node, nodeOnly / "node");
    // Logs each call to npm.log before answering. `root -g` falls to the last branch and fails, so
    // vx finds no global modules but the call still shows in the log. The uninstall branch writes
    // its complaint even when it succeeds, which lets tests that expect an empty standard error
    // show that purge keeps it back.
    writeExecutable(dir, "fakebin/npm", R"sh(#!/bin/sh
echo "$*" >> "$HOME/npm.log"
case "$1" in
  ls) echo '{"dependencies": {"@lumo/vx-cli": {"version": "1.1.0"}, "@lumo/vx-cli-hermes": {}, "left-pad": {}}}' ;;
  uninstall) echo "npm says no" >&2; exit "${FAKE_UNINSTALL_STATUS:-0}" ;;
  *) exit 1 ;;
esac
)sh");
    RunResult installed = runProgram(
        home, {fs::path(VX_SOURCE_DIR) / "scripts/install", "--home", home.string(), "--binary", VX_BINARY},
        RunOptions{.binary = "/bin/bash", .env = {{"STRIP", VX_STRIP}}});
    ASSERT_EQ(installed.status, 0) << installed;
    writeCredentials(home, "app-token-1");
  }

  RunResult run(const fs::path& program, const std::vector<std::string>& args,
                std::map<std::string, std::string> extraEnv = {}) {
    // The fake npm goes ahead of node's folder so that it hides a real npm there, and no global
    // package of the machine is touched.
    extraEnv.emplace("PATH", (home / "fakebin").string() + ":" + nodeDir + ":/usr/bin:/bin");
    return runProgram(home, args, RunOptions{.binary = program.string(), .env = extraEnv});
  }

  // The shipped script with node alone on PATH, so npm counts as absent.
  RunResult runNodeOnly(const std::vector<std::string>& args) {
    return runProgram(
        home, args, RunOptions{.binary = (nodeOnly / "node").string(), .env = {{"PATH", nodeOnly.string()}}});
  }

  // The log exists only once npm has been called, so an empty result means it never was.
  std::string npmLog() const { return fs::exists(home / "npm.log") ? readFile(home / "npm.log") : ""; }

  // What is left below `folder`, one name per entry, sorted.
  static std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> out;
    // The iterator's order is unspecified, hence the sort. It throws for a missing folder, so a
    // test that finds names(skills) empty also shows that the folder itself was kept.
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  // One line of purge's output. Tests join several of these, which pins the order of removal as
  // well.
  std::string removed(const fs::path& p) const { return "vx purge: removed " + p.string() + "\n"; }
};

TEST_F(PurgeScriptE2E, NamedAgentsOnly) {
  RunResult r = run(commands / "vx-hermes", {"purge", "hermes", "Codex", "vx-hermes"});
  EXPECT_EQ(r.status, 0) << r;
  // Hermes reads its own skill folder: the install linked vx-hermes there.
  EXPECT_EQ(r.out, removed(commands / "vx-hermes") + removed(home / ".hermes/skills/vx-hermes") +
                       removed(skills / "vx-hermes") + removed(commands / "vx-codex") +
                       removed(skills / "vx-codex") + "vx purge: uninstalled @lumo/vx-cli-hermes (npm)\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(names(skills), (std::vector<std::string>{"vx", "vx-openclaw"}));
  EXPECT_EQ(names(commands), (std::vector<std::string>{"vx", "vx-openclaw"}));
  EXPECT_TRUE(fs::exists(home / ".config/vx/credentials"));
  EXPECT_EQ(npmLog(), "root -g\nls -g --depth=0 --json\nuninstall -g @lumo/vx-cli-hermes\n");
}

TEST_F(PurgeScriptE2E, FullUninstall) {
  // A command of the user's own under the same name is not ours to remove.
  fs::remove(commands / "vx-codex");
  dir.write(".local/bin/vx-codex", "#!/bin/sh\n");
  dir.write(".config/vx/updater.stamp", "");
  // Nor a link of the user's own where Hermes looks.
  const fs::path hermesLink = home / ".hermes/skills/vx-hermes";
  fs::remove(hermesLink);
  fs::create_directory_symlink(home / "nodeonly", hermesLink);

  RunResult r = run(commands / "vx", {"purge"});
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_EQ(
      r.out,
      removed(commands / "vx") + removed(skills / "vx") + removed(skills / "vx-codex") +
          removed(commands / "vx-hermes") + removed(skills / "vx-hermes") +
          removed(commands / "vx-openclaw") + removed(skills / "vx-openclaw") +
          removed(home / ".config/vx/credentials") + removed(home / ".config/vx/updater.stamp") +
          "vx purge: uninstalled @lumo/vx-cli (npm)\nvx purge: uninstalled @lumo/vx-cli-hermes (npm)\n");
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(fs::is_symlink(hermesLink));
  EXPECT_TRUE(names(skills).empty());
  EXPECT_EQ(names(commands), (std::vector<std::string>{"vx-codex"}));
  EXPECT_TRUE(names(home / ".config/vx").empty());
  EXPECT_EQ(npmLog(), "root -g\nls -g --depth=0 --json\nuninstall -g @lumo/vx-cli @lumo/vx-cli-hermes\n");

  // Nothing left: said so, still a success.
  copySharedSkill(dir.path() / "spare");
  RunResult again = runNodeOnly({(dir.path() / "spare/scripts/purge.mjs").string()});
  EXPECT_EQ(again.status, 0) << again;
  EXPECT_EQ(again.out, "vx purge: nothing to remove\n");
}

// The valid "cc" comes before "foo", so a script that removed as it read would already have taken
// something; all four folders must remain. It is started by node directly, which makes status 2
// the script's own, where vx would have turned it into 3.
TEST_F(PurgeScriptE2E, RefusesUnknownAliasesBeforeRemovingAnything) {
  RunResult r = run(fs::path(nodeDir) / "node", {(skills / "vx/scripts/purge.mjs").string(), "cc", "foo"});
  EXPECT_EQ(r.status, 2) << r;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(
      r.err,
      "vx purge: unknown agent alias \"foo\"; known: cc, claude, claudecode, claude-code, codex, hermes, "
      "openclaw (or vx, vx-codex, vx-hermes, vx-openclaw)\n");
  EXPECT_EQ(names(skills).size(), 4u);
  EXPECT_EQ(npmLog(), "");
}

TEST_F(PurgeScriptE2E, NpmTroubleIsAFailure) {
  RunResult failing = run(commands / "vx", {"purge", "cc"}, {{"FAKE_UNINSTALL_STATUS", "1"}});
  EXPECT_EQ(failing.status, 1) << failing;
  EXPECT_EQ(failing.out,
            removed(commands / "vx") + removed(skills / "vx/SKILL.md") + removed(skills / "vx/bin"));
  EXPECT_EQ(failing.err, "vx purge: npm uninstall -g @lumo/vx-cli failed: npm says no\n") << failing;

  // Without npm at all there is nothing to uninstall, and that is fine.
  RunResult noNpm = runNodeOnly({(skills / "vx-codex/scripts/purge.mjs").string(), "codex"});
  EXPECT_EQ(noNpm.status, 0) << noNpm;
  EXPECT_EQ(noNpm.out, removed(commands / "vx-codex") + removed(skills / "vx-codex"));
}

// Each folder's script reads the agent table beside it; without it purge knows nothing to remove,
// says so, and removes nothing.
TEST_F(PurgeScriptE2E, WithoutItsAgentTableRemovesNothing) {
  const fs::path scripts = skills / "vx-hermes/scripts";
  fs::remove(scripts / "agents.json");
  RunResult r = runNodeOnly({(scripts / "purge.mjs").string(), "hermes"});
  EXPECT_EQ(r.status, 1) << r;
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(r.err.starts_with("vx purge: cannot read the agent table " +
                                (scripts / "agents.json").string() + ": ENOENT"))
      << r;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r;
  EXPECT_EQ(names(skills).size(), 4u);
}

// Claude Code's set-up goes with the folder it points into, and nothing else does: the links that
// `vx symbol_link` made, and in each settings file only vx's hooks (those running its hook script,
// however quoted), cut out of the text as written.
TEST_F(PurgeScriptE2E, UndoesTheSkillLinksAndOnlyItsOwnHooks) {
  struct Case {
    const char* name;
    std::string before;  // @RAW@, @QUOTED@, @ESCAPED@: the hook script as older vx, vx and a writer
                         // escaping "/" name it; @HERMES@: the Hermes folder
    std::string after;
  };
  const Case cases[] = {
      {"OtherEntriesKeptAsWritten", R"({
  "model":"opus",   "hooks": {
    "PreToolUse": [
      { "matcher": "Bash", "hooks": [ { "type": "command", "command": "guard", "timeout": 1.50e1 } ] },
      {"matcher":"Bash","hooks":[{"type":"command","command":"@RAW@ pre-tool-use-vx"}]}
    ],
    "SessionStart": [{"hooks":[{"type":"command","command":"@QUOTED@ session-start","async":false}]}]
  },
  "env": {"A": "\u00e9"}
}
)",
       R"({
  "model":"opus",   "hooks": {
    "PreToolUse": [
      { "matcher": "Bash", "hooks": [ { "type": "command", "command": "guard", "timeout": 1.50e1 } ] }
    ]
  },
  "env": {"A": "\u00e9"}
}
)"},
      {"OnlyVxEntries",
       R"({"hooks": {"SessionStart": [{"hooks": [{"type": "command", "command": "@QUOTED@ x"}]}]}})"
       "\n",
       "{}\n"},
      {"FirstOfSeveral",
       R"({"hooks": {"Stop": [{"hooks": [{"command": "@ESCAPED@ stop"}]}, {"hooks": [{"command": "mine"}]}]}})",
       R"({"hooks": {"Stop": [{"hooks": [{"command": "mine"}]}]}})"},
      {"UsersHookInVxsEntry",
       R"({"hooks": {"PreToolUse": [{"matcher": "Bash", "hooks": [{"type": "command", "command": "@QUOTED@ pre-tool-use-vx"}, {"type": "command", "command": "my-guard.sh"}]}]}})",
       R"({"hooks": {"PreToolUse": [{"matcher": "Bash", "hooks": [{"type": "command", "command": "my-guard.sh"}]}]}})"},
      {"UsersHookBeforeVxs",
       R"({"hooks": {"Stop": [{"hooks": [{"command": "mine"}, {"command": "@RAW@ x"}]}]}})",
       R"({"hooks": {"Stop": [{"hooks": [{"command": "mine"}]}]}})"},
      {"EmptyHooksOfTheUsersOwn", R"({"hooks": {}})", R"({"hooks": {}})"},
      // Scripts of the same name elsewhere stay, so does a command naming vx's only as an
      // argument, and so does what is not a hook.
      {"OtherScriptsStay",
       R"({"hooks": {"Stop": [{"hooks": [{"command": "@HERMES@/hooks/run-hook.cmd"}, {"command": "/opt/vx/hooks/run-hook.cmd"}, {"command": "\"${CLAUDE_PLUGIN_ROOT}/hooks/run-hook.cmd\" stop"}, {"command": "audit '@RAW@'"}]}]}, "x": {"hooks": {}}})",
       R"({"hooks": {"Stop": [{"hooks": [{"command": "@HERMES@/hooks/run-hook.cmd"}, {"command": "/opt/vx/hooks/run-hook.cmd"}, {"command": "\"${CLAUDE_PLUGIN_ROOT}/hooks/run-hook.cmd\" stop"}, {"command": "audit '@RAW@'"}]}]}, "x": {"hooks": {}}})"},
  };
  const std::string script = (skills / "vx/hooks/run-hook.cmd").string();
  auto fill = [&](std::string text) {
    text = text::replaceAll(text, "@RAW@", script);
    text = text::replaceAll(text, "@QUOTED@", "'" + script + "'");
    text = text::replaceAll(text, "@ESCAPED@", text::replaceAll("'" + script + "'", "/", "\\/"));
    return text::replaceAll(text, "@HERMES@", (skills / "vx-hermes").string());
  };
  // Each case in the shared settings.json of a project of its own, linked as a user would (which
  // puts vx's hooks in its settings.local.json); the user's own set-up as the installer makes it.
  std::vector<fs::path> links{home / ".claude/skills/vx"};
  RunResult own = run(commands / "vx", {"symbol_link", (home / ".claude/skills").string()});
  ASSERT_EQ(own.status, 0) << own;
  for (const Case& c : cases) {
    const fs::path project = home / "projects" / c.name;
    RunResult linked = run(commands / "vx", {"symbol_link", (project / ".claude/skills").string()});
    ASSERT_EQ(linked.status, 0) << linked;
    dir.write(fs::relative(project / ".claude/settings.json", home).string(), fill(c.before));
    links.push_back(project / ".claude/skills/vx");
  }
  // A link recorded by an older vx, which registered in the project's settings.json alone.
  const fs::path old = home / "projects/old";
  fs::create_directories(old / ".claude/skills");
  fs::create_directory_symlink(skills / "vx", old / ".claude/skills/vx");
  dir.write("projects/old/.claude/settings.json", fill(cases[1].before));
  auto record = nlohmann::json::parse(readFile(home / ".config/vx/links.json"));
  record["links"].push_back({{"link", (old / ".claude/skills/vx").string()},
                             {"settings", (old / ".claude/settings.json").string()}});
  dir.write(".config/vx/links.json", record.dump());
  links.push_back(old / ".claude/skills/vx");

  RunResult r = run(commands / "vx", {"purge", "claude-code"});
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_EQ(r.err, "");
  for (const fs::path& link : links) {
    EXPECT_FALSE(fs::is_symlink(link)) << link;
    EXPECT_NE(r.out.find(removed(link)), std::string::npos) << r.out;
  }
  EXPECT_EQ(readFile(home / ".claude/settings.json"), "{}\n");
  EXPECT_EQ(readFile(old / ".claude/settings.json"), "{}\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readFile(home / "projects" / c.name / ".claude/settings.json"), fill(c.after));
    EXPECT_EQ(readFile(home / "projects" / c.name / ".claude/settings.local.json"), "{}\n");
  }
  // The other agents still have the shared folder's hooks and updater.
  EXPECT_TRUE(fs::exists(skills / "vx/scripts/vx-updater.mjs"));
  EXPECT_FALSE(fs::exists(skills / "vx/SKILL.md"));
  EXPECT_FALSE(fs::exists(home / ".config/vx/links.json"));
}

// A settings file naming a hook script that purge cannot edit safely is left as it is, with one
// line saying why, and `vx purge` ends with status 1 and nothing more; a file naming none is
// none of purge's business.
TEST_F(PurgeScriptE2E, SettingsItCannotEditAreLeftAlone) {
  const std::string script = (skills / "vx/hooks/run-hook.cmd").string();
  const std::string entry =
      R"({"SessionStart": [{"hooks": [{"command": "')" + script + R"(' session-start"}]}]})";
  struct Case {
    const char* name;
    std::string content;
    std::string why;
  };
  const Case cases[] = {
      {"NotJson", R"({"hooks": {"Stop": [{"hooks": [{"command": ")" + script, "it is not plain JSON ("},
      {"ByteOrderMark", "\xEF\xBB\xBF{\"hooks\": " + entry + "}",
       "it starts with a byte order mark, which vx does not edit; remove vx's hooks by hand"},
      {"Comments", "{\n  // mine\n  \"hooks\": " + entry + "\n}", "it is not plain JSON ("},
      {"HooksTwice", "{\"hooks\": " + entry + ", \"hooks\": " + entry + "}",
       "\"hooks\" is given more than once (readers use the last one); keep one"},
  };
  dir.write(".claude/settings.json", "{\"model\": ");  // names no hook script
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The built vx: the first purge takes the installed command with it.
    RunResult linked = run(VX_BINARY, {"symbol_link", (home / "p/.claude/skills").string()});
    ASSERT_EQ(linked.status, 0) << linked;
    dir.write("p/.claude/settings.local.json", c.content);
    fs::remove(home / "p/.claude/settings.json");

    RunResult r = run(VX_BINARY, {"purge", "cc"});
    EXPECT_EQ(r.status, 1) << r;
    const std::string line = "vx purge: could not remove vx's hooks from " +
                             (home / "p/.claude/settings.local.json").string() + ": " + c.why;
    EXPECT_TRUE(r.err.starts_with(line)) << r;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r;
    EXPECT_EQ(readFile(home / ".claude/settings.json"), "{\"model\": ");
    EXPECT_EQ(readFile(home / "p/.claude/settings.local.json"), c.content);
    EXPECT_FALSE(fs::is_symlink(home / "p/.claude/skills/vx"));
  }
}

// Install to purge in the shapes of users' homes, beside another plugin's hooks and the user's
// own: the hooks vx registers ask when run as the host runs them, and purge then takes exactly
// vx's hooks and leaves every other one.
TEST(PurgeInUsersHomes, TakesExactlyVxsHooks) {
  if (windowsVxUnderTest()) GTEST_SKIP() << "wine makes no symbolic links, so vx.exe cannot link the skill";
  const auto node = lookPath("node");
  if (!node) GTEST_SKIP() << "node is not installed";
  for (const std::string& name : userHomeNames()) {
    // Node.js loads no module from a POSIX path holding a backslash, purge.mjs included.
    if (name.find('\\') != std::string::npos) continue;
    SCOPED_TRACE(name);
    UserHome home(name);
    home.installSkill();
    const fs::path settings = home.writeOthersSettings();
    std::map<std::string, std::string> env = home.env();
    env["PATH"] += ":" + fs::path(*node).parent_path().string();
    RunResult linked = runProgram(home.path(), {"symbol_link", (home.path() / ".claude/skills").string()},
                                  RunOptions{.env = env});
    ASSERT_EQ(linked.status, 0) << linked;
    RunResult asked = home.runAsHost(hookCommandEndingWith(settings, "pre-tool-use-vx"),
                                     hostPreToolUseEvent("vx delete docs/old.md --yes"), "/bin/sh");
    EXPECT_EQ(permissionDecision(asked), "ask") << asked;

    // vx finds its purge script in the same home the hooks were registered in.
    env["USERPROFILE"] = home.path().string();
    RunResult purged = runProgram(home.path(), {"purge", "cc"}, RunOptions{.env = env});
    EXPECT_EQ(purged.status, 0) << purged;
    EXPECT_NE(purged.out.find("vx purge: removed vx's hooks from " + settings.string() + "\n"),
              std::string::npos)
        << purged;
    nlohmann::json want = nlohmann::json::parse(home.othersSettings());
    want["hooks"]["PreToolUse"][1]["hooks"].erase(0);  // the older vx's hook, beside my-guard.sh
    EXPECT_EQ(nlohmann::json::parse(readFile(settings)), want);
    EXPECT_FALSE(fs::is_symlink(home.path() / ".claude/skills/vx"));
  }
}

// Writes `text` as the file `path`, making its folders.
void writeFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The string `text` as JSON writes it.
std::string jsonString(const std::string& text) { return nlohmann::json(text).dump(); }

// What the installs of the Codex and OpenClaw packages added in a user's home goes with `vx purge
// codex openclaw`, cut out of the hosts' files so that what other tools and the user wrote stays
// byte for byte: vx's rules file (a rules file of the user's stays), vx's hooks in Codex's
// hooks.json, vx's entries in OpenClaw's config, and the keys vx made there.
TEST(PurgeInUsersHomes, TakesExactlyVxsCodexAndOpenClawSetUp) {
  if (windowsVxUnderTest()) GTEST_SKIP() << "the POSIX hook commands are what this home holds";
  const auto node = lookPath("node");
  if (!node) GTEST_SKIP() << "node is not installed";
  for (const std::string& name : userHomeNames()) {
    // Node.js loads no module from a POSIX path holding a backslash, purge.mjs included.
    if (name.find('\\') != std::string::npos) continue;
    SCOPED_TRACE(name);
    UserHome home(name);
    home.installSkill();
    const fs::path skills = home.path() / ".agents/skills";
    const std::string quoted = "'" + text::replaceAll(home.hookScript().string(), "'", "'\\''") + "'";
    const auto hook = [&](const std::string& event) {
      return R"({"type": "command", "command": )" + jsonString(quoted + " " + event + " vx-codex") + "}";
    };
    const std::string othersHooks = R"({
  "hooks": {
    "PreToolUse": [
      {"matcher": "Bash", "hooks": [{"type": "command", "command": "/opt/guard/run-hook.cmd check"}]})";
    const std::string codexHooks =
        othersHooks + ",\n      {\"matcher\": \"Bash\", \"hooks\": [" + hook("pre-tool-use-vx") +
        "]}\n    ],\n    \"SessionStart\": [{\"hooks\": [" + hook("session-start") + "]}]\n  }\n}\n";
    const fs::path hooksFile = home.path() / ".codex/hooks.json";
    writeFile(hooksFile, codexHooks);
    writeFile(
        home.path() / ".codex/rules/vx.rules",
        "# vx's rules for Codex, written by vx's installer; `vx-codex purge codex` removes this file.\n");
    writeFile(home.path() / ".codex/rules/default.rules", "prefix_rule(pattern = [\"ls\"])\n");

    const fs::path openclawDir = skills / "vx-openclaw";
    const std::string othersConfig =
        "{\n  \"plugins\": {\n    \"allow\": [\"other\"],\n    \"load\": {\"paths\": [\"/opt/other\"]}";
    const fs::path configFile = home.path() / ".openclaw/openclaw.json";
    writeFile(configFile,
              "{\n  \"plugins\": {\n    \"allow\": [\"other\", \"vx-consent\"],\n    \"load\": {\"paths\": "
              "[\"/opt/other\", " +
                  jsonString((openclawDir / "plugin").string()) +
                  "]}\n  },\n  \"skills\": {\"load\": {\"extraDirs\": [" + jsonString(openclawDir.string()) +
                  "]}}\n}\n");
    // vx made "skills" with what is in it; "plugins" was there.
    nlohmann::json created = nlohmann::json::array();
    for (const auto& keys :
         {std::vector<std::string>{"skills"}, {"skills", "load"}, {"skills", "load", "extraDirs"}}) {
      created.push_back({{"path", configFile.string()}, {"keys", keys}});
    }
    writeFile(openclawDir / ".installed.json", nlohmann::json{{"files", nlohmann::json::array()},
                                                              {"openclawConfig", configFile.string()},
                                                              {"created", created}}
                                                   .dump());
    fs::create_directories(skills / "vx-codex");

    std::map<std::string, std::string> env = home.env();
    env["PATH"] += ":" + fs::path(*node).parent_path().string();
    RunResult purged = runProgram(home.path(), {"purge", "codex", "openclaw"}, RunOptions{.env = env});
    EXPECT_EQ(purged.status, 0) << purged;
    EXPECT_NE(purged.out.find("vx purge: removed vx's hooks from " + hooksFile.string() + "\n"),
              std::string::npos)
        << purged;
    EXPECT_EQ(readFile(hooksFile), othersHooks + "\n    ]\n  }\n}\n");
    EXPECT_FALSE(fs::exists(home.path() / ".codex/rules/vx.rules"));
    EXPECT_TRUE(fs::exists(home.path() / ".codex/rules/default.rules"));
    EXPECT_EQ(readFile(configFile), othersConfig + "\n  }\n}\n");
    EXPECT_FALSE(fs::exists(skills / "vx-codex"));
    EXPECT_FALSE(fs::exists(openclawDir));
  }
}

}  // namespace
}  // namespace vx::test
