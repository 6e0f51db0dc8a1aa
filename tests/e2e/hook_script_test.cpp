// The shipped hook script as the agent host runs it: the event's name as its argument, the
// event's JSON on standard input, and whatever it prints read as the host reads it.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/process.h"
#include "host_events.h"
#include "run_vx.h"
#include "selfmanage/hook_command.h"
#include "selfmanage/hooks.h"
#include "text/strings.h"
#include "user_home.h"

namespace vx::test {
namespace {

namespace fs = std::filesystem;

const fs::path kHook = fs::path(VX_SOURCE_DIR) / "skill/vx/hooks/run-hook.cmd";

// The hook as the host runs it: the command vx registered for the event (from the shipped
// template, naming the shipped script), through `sh -c`, with the built vx first on its PATH.
class HookScriptE2E : public ::testing::Test {
 protected:
  TempDir dir;
  fs::path home = fs::canonical(dir.path());
  std::string path = (home / "bin").string() + ":/usr/local/bin:/usr/bin:/bin";
  fs::path settings = home / ".claude/settings.json";

  void SetUp() override {
    fs::create_directories(home / "bin");
    fs::create_symlink(VX_COMMAND, home / "bin/vx");
    // A hook may leave its input unread; feeding it must not kill the test.
    std::signal(SIGPIPE, SIG_IGN);
    auto registered =
        selfmanage::registerClaudeHooks(settings.string(), kHook.parent_path().parent_path().string());
    ASSERT_TRUE(registered.has_value()) << registered.error().message;
  }

  // The registered command of `event`; for an event vx registers no hook for, that command's
  // script with `event` as its argument.
  std::string registeredCommand(const std::string& event) const {
    if (event == "session-start" || event == "pre-tool-use-vx") return hookCommandEndingWith(settings, event);
    const std::string start = hookCommandEndingWith(settings, "session-start");
    return start.substr(0, start.size() - std::string("session-start").size()) + event;
  }

  RunResult hook(const std::string& event, const std::string& input,
                 std::map<std::string, std::string> env = {}) const {
    env.emplace("PATH", path);
    return runProgram(home, {"-c", registeredCommand(event)},
                      RunOptions{.binary = "/bin/sh", .env = env, .stdinText = input});
  }
};

// Session start hands the session's id to Node.js.
class SessionStartE2E : public HookScriptE2E {
 protected:
  void SetUp() override {
    if (!lookPath("node")) GTEST_SKIP() << "node is not installed";
    HookScriptE2E::SetUp();
  }
};

// The reason of an "ask" decision; fails the test when the output is anything else.
std::string askReason(const RunResult& r) {
  const auto out = nlohmann::json::parse(r.out, nullptr, false);
  if (!out.is_object() || out.size() != 1 || !out.contains("hookSpecificOutput") ||
      !out["hookSpecificOutput"].is_object()) {
    ADD_FAILURE() << "not a hook decision: " << r;
    return "";
  }
  const auto& decision = out["hookSpecificOutput"];
  EXPECT_EQ(decision.size(), 3u) << r;
  EXPECT_EQ(decision.value("hookEventName", ""), "PreToolUse") << r;
  EXPECT_EQ(decision.value("permissionDecision", ""), "ask") << r;
  return decision.value("permissionDecisionReason", "");
}

TEST(HookScript, HandlesItsEventsAndIgnoresOthers) {
  struct Case {
    const char* event;
    bool printsContext;
  };
  const Case cases[] = {
      {"session-start", true}, {"pre-tool-use-vx", false}, {"post-tool-use", false}, {"", false}};
  TempDir home;
  std::signal(SIGPIPE, SIG_IGN);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    RunResult r = runProgram(home.path(), {kHook.string(), c.event},
                             RunOptions{.binary = "/bin/sh", .stdinText = R"({"tool_name": "Bash"})"});
    EXPECT_EQ(r.status, 0) << r;
    EXPECT_EQ(r.err, "");
    if (c.printsContext) {
      EXPECT_NE(r.out.find("VX_TASK_ID"), std::string::npos) << r;
      EXPECT_NE(r.out.find("--yes"), std::string::npos) << r;
    } else {
      EXPECT_EQ(r.out, "");
    }
  }
}

// The script hands every shell command to vx, wherever vx stands in it; which lines vx asks about
// is the in-process tests' matter.
TEST_F(HookScriptE2E, HandsEveryCommandToVx) {
  struct Case {
    const char* name;
    std::string command;
    std::vector<std::string> reason;  // what the question must name; empty: passes silently
    std::map<std::string, std::string> env = {};
  };
  const Case cases[] = {
      {"OtherProgram", "ls -la", {}},
      {"WithoutYes", "vx write file docs/a.md 'text'", {}},
      {"Delete", "vx delete old/ draft.md --yes", {R"(vx delete --yes would delete "old/", "draft.md")"}},
      {"Capitals", "VX delete old.md --yes", {R"(delete "old.md")"}},
      {"Trap", "trap 'vx delete old.md --yes' EXIT", {R"(delete "old.md")"}},
      {"Alias", "shopt -s expand_aliases\nalias d='vx delete'\nd old.md --yes", {R"(delete "old.md")"}},
      {"ProcessSubstitution", "source <(echo 'vx delete old.md --yes')", {R"(delete "old.md")"}},
      {"SpaceFromHookEnvironment",
       "vx-openclaw delete old/ --yes",
       {R"(space "from-env")"},
       {{"VX_SPACE_ROOT", "from-env"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = hook("pre-tool-use-vx", hostPreToolUseEvent(c.command), c.env);
    EXPECT_EQ(r.status, 0) << r;
    EXPECT_EQ(r.err, "") << r;
    if (c.reason.empty()) {
      EXPECT_EQ(r.out, "") << r;
      continue;
    }
    const std::string reason = askReason(r);
    for (const std::string& part : c.reason) EXPECT_NE(reason.find(part), std::string::npos) << reason;
  }
}

// Only a command that cannot name vx, nor have the shell make vx of its words, passes without vx
// being started; a vx that marks its start shows which.
TEST_F(HookScriptE2E, StartsVxForEveryCommandThatMayRunIt) {
  fs::remove(home / "bin/vx");
  dir.write("bin/vx", "#!/bin/sh\ntouch \"$HOME/vx-started\"\n");
  fs::permissions(home / "bin/vx", fs::perms::owner_all);
  struct Case {
    std::string command;
    bool startsVx;
  };
  const Case cases[] = {
      {"ls -la && git status", false},
      {"cat notes.md | grep -n TODO", false},
      {"echo vx", true},
      {"run VX", true},
      {"$X delete a", true},
      {"`x` a", true},
      {"v''x delete a", true},
      {"a\nb", true},
      {"ls *.md", true},
      {"l? [ab]", true},
      {"{a,b}", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    fs::remove(home / "vx-started");
    RunResult r = hook("pre-tool-use-vx", hostPreToolUseEvent(c.command), {{"HOME", home.string()}});
    EXPECT_EQ(r.status, 0) << r;
    EXPECT_EQ(fs::exists(home / "vx-started"), c.startsVx);
  }
}

TEST_F(HookScriptE2E, PreToolUsePassesWhatItCannotRead) {
  const std::string inputs[] = {
      "",
      "not json",
      "[1, 2]",
      "null",
      R"({"tool_name": "Write", "tool_input": {"file_path": "vx", "content": "--yes"}})",
      R"({"tool_input": {"command": 42}})",
      R"({"tool_input": {"command": "ls -la")",  // cut short
  };
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input);
    RunResult r = hook("pre-tool-use-vx", input);
    EXPECT_EQ(r.status, 0) << r;
    EXPECT_EQ(r.out + r.err, "") << r;
  }
}

// A vx that is missing or cannot judge (an older one without the hook command) leaves the
// question to the person for any command that names vx; a plain command still passes and session
// start still reminds.
TEST_F(HookScriptE2E, WithoutAVxThatJudgesAsksForEveryLineThatNamesVx) {
  struct Case {
    const char* name;
    std::optional<std::string> vxScript;  // nullopt: no vx on PATH
  };
  const Case cases[] = {
      {"NoVxOnPath", std::nullopt},
      {"VxWithoutTheCommand", "#!/bin/sh\necho 'Error: unknown command' >&2\nexit 3\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(home / "bin/vx");
    if (c.vxScript) {
      dir.write("bin/vx", *c.vxScript);
      fs::permissions(home / "bin/vx", fs::perms::owner_all);
    }
    const std::map<std::string, std::string> env = {{"PATH", (home / "bin").string()}};  // no node either
    RunResult ls = hook("pre-tool-use-vx", hostPreToolUseEvent("ls -la"), env);
    EXPECT_EQ(ls.status, 0) << ls;
    EXPECT_EQ(ls.out + ls.err, "");

    for (const std::string command : {"vx write file .vx_tmp/t1/a.md x --yes", "cd a\nvx read file b"}) {
      RunResult named = hook("pre-tool-use-vx", hostPreToolUseEvent(command), env);
      EXPECT_EQ(named.status, 0) << named;
      EXPECT_EQ(named.err, "");
      EXPECT_EQ(
          askReason(named),
          "This command names vx, and vx's hook could not run vx to tell whether it confirms with --yes "
          "what vx holds back. Allow it only if you agreed to this.");
    }

    RunResult start = hook("session-start", hostSessionStartEvent("s1"), env);
    EXPECT_EQ(start.status, 0) << start;
    EXPECT_EQ(start.err, "");
    EXPECT_NE(start.out.find("Choose one task id"), std::string::npos) << start;
  }
}

TEST_F(SessionStartE2E, SessionStartHandsTheSessionIdToShellCommands) {
  struct Case {
    const char* name;
    std::string input;
    std::map<std::string, std::string> env;
    std::optional<std::string> envFileBefore;  // nullopt: no file yet
    std::string line;                          // the task-id line, whole
    std::optional<std::string> envFileAfter;   // nullopt: no file
  };
  const std::string envFile = (home / "claude.env").string();
  const Case cases[] = {
      {"Exported",
       hostSessionStartEvent("0b6a-1"),
       {{"CLAUDE_ENV_FILE", envFile}},
       std::nullopt,
       "Task id for this session: 0b6a-1 (VX_TASK_ID is set for your shell commands).",
       "export VX_TASK_ID='0b6a-1'\n"},
      {"AppendedOnItsOwnLine",
       hostSessionStartEvent("s1"),
       {{"CLAUDE_ENV_FILE", envFile}},
       "export A=1",
       "Task id for this session: s1 (VX_TASK_ID is set for your shell commands).",
       "export A=1\nexport VX_TASK_ID='s1'\n"},
      {"AlreadySet",
       hostSessionStartEvent("s1"),
       {{"CLAUDE_ENV_FILE", envFile}, {"VX_TASK_ID", "mine"}},
       std::nullopt,
       "Task id: mine (from VX_TASK_ID).",
       std::nullopt},
      {"NoEnvFile",
       hostSessionStartEvent("s1"),
       {},
       std::nullopt,
       "Task id for this session: s1; pass --task-id 's1' to every vx command (or put VX_TASK_ID='s1' before "
       "it).",
       std::nullopt},
      {"NoSessionId",
       R"({"hook_event_name": "SessionStart"})",
       {{"CLAUDE_ENV_FILE", envFile}},
       std::nullopt,
       "Choose one task id for this whole session and pass it to every vx command as --task-id (or "
       "VX_TASK_ID).",
       std::nullopt},
      {"NoInput",
       "",
       {{"CLAUDE_ENV_FILE", envFile}},
       std::nullopt,
       "Choose one task id for this whole session and pass it to every vx command as --task-id (or "
       "VX_TASK_ID).",
       std::nullopt},
      {"BadJson",
       R"({"session_id": "s1")",
       {{"CLAUDE_ENV_FILE", envFile}},
       std::nullopt,
       "Choose one task id for this whole session and pass it to every vx command as --task-id (or "
       "VX_TASK_ID).",
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(envFile);
    if (c.envFileBefore) dir.write("claude.env", *c.envFileBefore);
    RunResult r = hook("session-start", c.input, c.env);
    EXPECT_EQ(r.status, 0) << r;
    EXPECT_EQ(r.err, "") << r;
    EXPECT_EQ(
        r.out.substr(0, r.out.find('\n')),
        "vx is available for the team's shared knowledge store (spaces); the vx skill has its commands.");
    EXPECT_NE(r.out.find("\n" + c.line + "\n"), std::string::npos) << r;
    EXPECT_NE(r.out.find("--yes"), std::string::npos) << r;
    if (c.envFileAfter) {
      EXPECT_EQ(readFile(envFile), *c.envFileAfter);
    } else {
      EXPECT_FALSE(fs::exists(envFile));
    }
  }
}

TEST_F(SessionStartE2E, SessionStartQuotesTheIdForTheShell) {
  const std::string envFile = (home / "claude.env").string();
  for (const std::string id : {"it's", "$(touch pwned) `touch pwned` \"x\"", "two\nlines", " \\ "}) {
    SCOPED_TRACE(id);
    fs::remove(envFile);
    RunResult start = hook("session-start", hostSessionStartEvent(id), {{"CLAUDE_ENV_FILE", envFile}});
    EXPECT_EQ(start.status, 0) << start;
    for (const char* shell : {"/bin/sh", "/bin/bash"}) {
      RunResult sourced = runProgram(home, {"-c", R"(. "$1" && printf %s "$VX_TASK_ID")", "sh", envFile},
                                     RunOptions{.binary = shell, .cwd = home});
      EXPECT_EQ(sourced.out, id) << sourced;
    }
    EXPECT_FALSE(fs::exists(home / "pwned"));
  }
}

TEST_F(SessionStartE2E, SessionStartCarriesOnWhenTheEnvFileCannotBeWritten) {
  fs::create_directories(home / "a-folder");
  RunResult r =
      hook("session-start", hostSessionStartEvent("s1"), {{"CLAUDE_ENV_FILE", (home / "a-folder").string()}});
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("pass --task-id 's1'"), std::string::npos) << r;
}

// The hook as the agents' hosts run it (`run-hook.cmd EVENT COMMAND`): the script as the package
// lays it out under the skill root of a home whose path holds a space, an apostrophe and
// non-ASCII letters, with the programs a test puts on PATH or beside the skills.
class HookScriptForHost : public ::testing::Test {
 protected:
  TempDir dir;
  fs::path home = fs::canonical(dir.path()) / "Zoë O'Brien";
  fs::path skills = home / ".agents/skills";
  fs::path bin = home / "bin";
  std::string shell = "/bin/sh";  // the host's shell, which reads the script, having no "#!" line

  void SetUp() override {
    fs::create_directories(skills / "vx");
    fs::copy(kHook.parent_path(), skills / "vx/hooks", fs::copy_options::recursive);
    fs::create_directories(bin);
    std::signal(SIGPIPE, SIG_IGN);
  }

  // The built vx on PATH under `name`.
  void onPath(const std::string& name) const { fs::create_symlink(VX_COMMAND, bin / name); }

  // The built vx where the package puts the program of `command`: <skill root>/<command>/bin/.
  void shipped(const std::string& command) const {
    fs::create_directories(skills / command / "bin");
    fs::create_symlink(VX_COMMAND, skills / command / "bin" / command);
  }

  // The host's hook command for `event`, `host` after it, run through sh with `bin` alone on PATH
  // unless `env` says otherwise.
  RunResult hook(const std::string& event, const std::string& host, const std::string& input,
                 std::map<std::string, std::string> env = {}) const {
    auto script = selfmanage::quotedHookScript((skills / "vx/hooks/run-hook.cmd").string(),
                                               selfmanage::HookShell::Posix);
    EXPECT_TRUE(script.has_value());
    env.emplace("PATH", bin.string());
    return runProgram(home, {"-c", *script + " " + event + (host.empty() ? "" : " " + host)},
                      RunOptions{.binary = shell, .env = env, .stdinText = input});
  }
};

// The decision of a PreToolUse answer and its reason; both empty for no answer.
std::pair<std::string, std::string> decisionOf(const RunResult& r) {
  const auto out = nlohmann::json::parse(r.out, nullptr, false);
  if (!out.is_object()) return {r.out, ""};
  const auto pointer = [&](const char* key) {
    return out.value(nlohmann::json::json_pointer(std::string("/hookSpecificOutput/") + key), "");
  };
  return {pointer("permissionDecision"), pointer("permissionDecisionReason")};
}

const std::string kCouldNotJudge =
    "This command names vx, and vx's hook could not run vx to tell whether it confirms with --yes what vx "
    "holds back.";

// The program is the first found of vx on PATH, the host's command on PATH and the one shipped
// beside the skills, and it judges in the host's form.
TEST_F(HookScriptForHost, TheProgramFoundJudgesForTheHost) {
  struct Case {
    const char* name;
    std::vector<std::string> path;     // the built vx on PATH under these names
    std::vector<std::string> shipped;  // and shipped beside the skills for these commands
    std::string host;
    std::string command;
    std::string decision;  // empty: no answer
    std::string reasonStart = "";
  };
  const std::string held = "vx-codex delete docs/old.md --yes";
  const std::string heldReason = R"(vx-codex delete --yes would delete "docs/old.md")";
  const Case cases[] = {
      {"VxOnPathPasses", {"vx"}, {}, "vx-codex", "vx-codex read file docs/a.md", ""},
      {"VxOnPathTurnsAway", {"vx"}, {}, "vx-codex", held, "deny", heldReason},
      {"RuleForm", {"vx"}, {}, "vx-codex", "vx-codex delete --yes docs/old.md", ""},
      {"HostOnPath", {"vx-codex"}, {}, "vx-codex", held, "deny", heldReason},
      {"ShippedTurnsAway", {}, {"vx-codex"}, "vx-codex", held, "deny", heldReason},
      // The fallback would turn a read away: it names vx.
      {"ShippedPasses", {}, {"vx-codex"}, "vx-codex", "vx-codex read file docs/a.md", ""},
      {"OtherHostAsks",
       {},
       {"vx-openclaw"},
       "vx-openclaw",
       "vx-openclaw delete old/ --yes",
       "ask",
       R"(vx-openclaw delete --yes would delete "old/")"},
      {"ClaudeCodesShipped",
       {},
       {"vx"},
       "",
       "vx delete old/ --yes",
       "ask",
       R"(vx delete --yes would delete)"},
      {"NoneFound", {}, {"vx-hermes"}, "vx-codex", held, "deny", kCouldNotJudge},
  };
  for (const Case& c : cases) {
    for (const char* hostShell : {"/bin/sh", "/bin/bash"}) {
      SCOPED_TRACE(std::string(c.name) + " " + hostShell);
      shell = hostShell;
      fs::remove_all(bin);
      fs::create_directories(bin);
      for (const char* command : {"vx", "vx-codex", "vx-hermes", "vx-openclaw"})
        fs::remove_all(skills / command / "bin");
      for (const std::string& name : c.path) onPath(name);
      for (const std::string& command : c.shipped) shipped(command);
      RunResult r = hook("pre-tool-use-vx", c.host, hostPreToolUseEvent(c.command));
      EXPECT_EQ(r.status, 0) << r;
      EXPECT_EQ(r.err, "") << r;
      const auto [decision, reason] = decisionOf(r);
      EXPECT_EQ(decision, c.decision) << r;
      EXPECT_TRUE(reason.starts_with(c.reasonStart)) << reason;
    }
  }
}

// A word that is none of vx's commands is treated as absent: it goes into no path or command.
TEST_F(HookScriptForHost, TakesOnlyVxsCommandsAsTheHost) {
  for (const std::string word : {"evil", "../evil", "vx-codex2"}) {
    SCOPED_TRACE(word);
    const fs::path marker = home / "started";
    for (const fs::path& folder : {skills / word / "bin", bin}) {
      fs::create_directories(folder);
      dir.write(fs::relative(folder / fs::path(word).filename(), dir.path()).string(),
                "#!/bin/sh\ntouch \"$HOME/started\"\n");
      fs::permissions(folder / fs::path(word).filename(), fs::perms::owner_all);
    }
    RunResult r = hook("pre-tool-use-vx", "'" + word + "'", hostPreToolUseEvent("vx delete old/ --yes"));
    EXPECT_EQ(r.status, 0) << r;
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_EQ(decisionOf(r),
              std::make_pair(std::string("ask"), kCouldNotJudge + " Allow it only if you agreed to this."));
    RunResult start = hook("session-start", "'" + word + "'", hostSessionStartEvent("s1"));
    EXPECT_TRUE(start.out.starts_with("vx is available")) << start;
    fs::remove_all(bin);
    fs::create_directories(bin);
  }
}

// Without a program that judges, Codex has every line that names vx turned away, and its reminder
// says what Codex does, Node.js or not.
TEST_F(HookScriptForHost, UnderCodexWithoutAProgramTurnsAwayAndReminds) {
  RunResult ls = hook("pre-tool-use-vx", "vx-codex", hostPreToolUseEvent("ls -la"));
  EXPECT_EQ(ls.out + ls.err, "") << ls;
  RunResult read = hook("pre-tool-use-vx", "vx-codex", hostPreToolUseEvent("vx-codex read file a.md"));
  EXPECT_EQ(read.status, 0) << read;
  EXPECT_EQ(decisionOf(read), std::make_pair(std::string("deny"), kCouldNotJudge)) << read;

  RunResult start = hook("session-start", "vx-codex", hostSessionStartEvent("s1"));
  EXPECT_EQ(start.status, 0) << start;
  EXPECT_EQ(start.err, "");
  EXPECT_EQ(
      start.out,
      "vx-codex is available for the team's shared knowledge store (spaces); the vx-codex skill has its "
      "commands.\n"
      "vx-codex takes the task id from CODEX_THREAD_ID, which Codex sets for every command, when neither "
      "--task-id nor VX_TASK_ID is given.\n"
      "Name the space with VX_SPACE_ROOT or --space-root.\n"
      "Write to scratch (--temporary or .vx_tmp/) freely. Web-visible writes and patches, uploads and "
      "deletes need the user's explicit yes before you re-run them with --yes; Codex asks the user before "
      "a vx-codex command with --yes right after its command words runs, alone on the line (vx-codex "
      "delete --yes docs/old.md); other spellings are turned away.\n");
}

// Each host's reminder names its command and says where the task id comes from.
TEST_F(HookScriptForHost, SessionStartSpeaksForTheHost) {
  if (!lookPath("node")) GTEST_SKIP() << "node is not installed";
  struct Case {
    std::string host;
    std::map<std::string, std::string> env;
    std::string input;
    std::vector<std::string> lines;  // the reminder's first three lines, and the last one's end
  };
  const std::string withNode = fs::path(*lookPath("node")).parent_path().string();
  const Case cases[] = {
      {"vx-codex",
       {},
       hostSessionStartEvent("019a-77"),
       {"vx-codex is available for the team's shared knowledge store (spaces); the vx-codex skill has its "
        "commands.",
        "Task id for this session: 019a-77 (vx-codex takes it from CODEX_THREAD_ID, which Codex sets for "
        "every "
        "command; no --task-id needed).",
        "Name the space with VX_SPACE_ROOT or --space-root.", "other spellings are turned away."}},
      {"vx-codex",
       {{"VX_TASK_ID", "t-codex"}},
       hostSessionStartEvent("019a-77"),
       {"vx-codex is available for the team's shared knowledge store (spaces); the vx-codex skill has its "
        "commands.",
        "Task id: t-codex (from VX_TASK_ID).", "Name the space with VX_SPACE_ROOT or --space-root.",
        "other spellings are turned away."}},
      {"vx-codex",
       {},
       "",
       {"vx-codex is available for the team's shared knowledge store (spaces); the vx-codex skill has its "
        "commands.",
        "vx-codex takes the task id from CODEX_THREAD_ID, which Codex sets for every command, when neither "
        "--task-id nor VX_TASK_ID is given.",
        "Name the space with VX_SPACE_ROOT or --space-root.", "other spellings are turned away."}},
      {"vx-hermes",
       {},
       hostSessionStartEvent("s1"),
       {"vx-hermes is available for the team's shared knowledge store (spaces); the vx-hermes skill has its "
        "commands.",
        "Task id for this session: s1; pass --task-id 's1' to every vx-hermes command (or put "
        "VX_TASK_ID='s1' before it).",
        "Name the space with VX_SPACE_ROOT or --space-root.",
        "the user is asked again before a vx-hermes command with --yes runs."}},
      {"vx-openclaw",
       {},
       "",
       {"vx-openclaw is available for the team's shared knowledge store (spaces); the vx-openclaw skill has "
        "its commands.",
        "Choose one task id for this whole session and pass it to every vx-openclaw command as --task-id (or "
        "VX_TASK_ID).",
        "Name the space with VX_SPACE_ROOT or --space-root.",
        "the user is asked again before a vx-openclaw command with --yes runs."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host + " " + c.input);
    std::map<std::string, std::string> env = c.env;
    env["PATH"] = bin.string() + ":" + withNode;
    RunResult r = hook("session-start", c.host, c.input, env);
    EXPECT_EQ(r.status, 0) << r;
    EXPECT_EQ(r.err, "") << r;
    const std::vector<std::string> lines = text::split(r.out, '\n');
    ASSERT_EQ(lines.size(), 5u) << r;  // four lines, each ended
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(lines[i], c.lines[i]);
    EXPECT_TRUE(lines[3].ends_with(c.lines[3])) << lines[3];
  }
}

// The same file as cmd runs it on Windows, under wine: cmd.exe with the event's name, the event on
// standard input. VX_TEST_WINDOWS_VX names a Windows vx.exe for the cases that need vx; without it
// those are skipped. Wine's cmd shows a label line while echo is on, which cmd.exe does not, so it
// runs with echo off (/q) from the start.
class HookScriptUnderCmd : public ::testing::Test {
 protected:
  TempDir dir;
  std::string wine;

  void SetUp() override {
    wine = lookPath("wine64").value_or("/usr/lib/wine/wine64");
    if (!fs::exists(wine)) GTEST_SKIP() << "wine64 is not installed";
    std::signal(SIGPIPE, SIG_IGN);
    // The first start in a new prefix makes it and says so on standard error: not the hook's.
    static const bool prefixReady =
        (runProgram(dir.path(), {"cmd", "/c", "exit"}, RunOptions{.binary = wine, .env = wineEnv(wine)}),
         true);
    (void)prefixReady;
  }

  static std::map<std::string, std::string> wineEnv(const std::string& wine) {
    const char* prefix = std::getenv("WINEPREFIX");
    const char* home = std::getenv("HOME");
    return {
        {"WINEDEBUG", "-all"},
        {"WINEDLLOVERRIDES", "winemenubuilder.exe=d"},
        // wine64 finds its wineserver on PATH; it starts slowly without it.
        {"PATH", fs::path(wine).parent_path().string() + ":/usr/bin:/bin"},
        // The caller's prefix: a new one costs seconds to create.
        {"WINEPREFIX", prefix ? std::string(prefix) : std::string(home ? home : "") + "/.wine"},
    };
  }

  // The hook, with `vxFolder` (if any) first on Windows' PATH and node nowhere on it; `host`, if
  // any, after the event; `script` in place of the shipped one.
  RunResult hook(const std::string& event, const std::string& input, const fs::path& vxFolder = {},
                 const std::string& host = "", const fs::path& script = kHook) const {
    std::map<std::string, std::string> env = wineEnv(wine);
    if (!vxFolder.empty()) env["WINEPATH"] = wineDosPath(vxFolder);
    std::vector<std::string> args = {"cmd", "/q", "/c", wineDosPath(script), event};
    if (!host.empty()) args.push_back(host);
    // In a folder of its own: cmd looks for a command in the working folder first.
    const RunOptions options{.binary = wine, .env = env, .stdinText = input, .cwd = dir.path()};
    RunResult r = runProgram(dir.path(), args, options);
    for (int start = 1; start < 3 && wineMissedAProgram(r); ++start)
      r = runProgram(dir.path(), args, options);
    return r;
  }

  // Whether wine's cmd failed to start a program that every Windows has and the script calls
  // (find, more), which under load it now and then does: no run of the script on Windows ends so,
  // and the script reads no state a second run would find changed, so such a run is started
  // again, three starts at most.
  static bool wineMissedAProgram(const RunResult& r) {
    for (const char* program : {"find", "more"}) {
      if (r.err.find(std::string("Can't recognize '") + program + " ") != std::string::npos) return true;
    }
    return false;
  }

  // The folder of the Windows vx.exe that VX_TEST_WINDOWS_VX names; empty when it names none.
  static fs::path vxFolder() {
    const char* vx = std::getenv("VX_TEST_WINDOWS_VX");
    return vx && *vx ? fs::absolute(vx).parent_path() : fs::path();
  }
};

TEST_F(HookScriptUnderCmd, WithoutVxOrNodeAsksAndReminds) {
  RunResult named = hook("pre-tool-use-vx", hostPreToolUseEvent("vx delete old/ --yes"));
  EXPECT_EQ(named.status, 0) << named;
  EXPECT_EQ(named.err, "") << named;
  EXPECT_EQ(
      askReason(named),
      "This command names vx, and vx's hook could not run vx to tell whether it confirms with --yes what "
      "vx holds back. Allow it only if you agreed to this.");

  RunResult start = hook("session-start", hostSessionStartEvent("s1"));
  EXPECT_EQ(start.status, 0) << start;
  EXPECT_EQ(start.err, "") << start;
  EXPECT_EQ(
      start.out,
      "vx is available for the team's shared knowledge store (spaces); the vx skill has its commands.\r\n"
      "Choose one task id for this whole session and pass it to every vx command as --task-id (or "
      "VX_TASK_ID).\r\n"
      "Name the space with VX_SPACE_ROOT or --space-root.\r\n"
      "Write to scratch (--temporary or .vx_tmp/) freely. Web-visible writes and patches, uploads and "
      "deletes "
      "need the user's explicit yes before you re-run them with --yes; the user is asked again before a vx "
      "command with --yes runs.\r\n");

  for (const char* event : {"post-tool-use", ""}) {
    RunResult other = hook(event, R"({"tool_name": "Bash"})");
    EXPECT_EQ(other.status, 0) << other;
    EXPECT_EQ(other.out + other.err, "") << other;
  }
}

// Without a vx that judges, both halves ask about the same lines: those whose command names vx in
// any letter case or holds an escape that may spell it, whatever the session's paths hold.
TEST_F(HookScriptUnderCmd, WithoutVxAsksWhereTheShHalfAsks) {
  struct Case {
    std::string command;
    bool asks;
  };
  const Case cases[] = {
      {"ls -la", false},
      {"git status && cat notes.md | grep -n TODO", false},
      {"VX delete a --yes", true},
      {"echo {a,b} \"%PATH%\" ^& | > x; vX read file a", true},
      {R"(printf '\u0076x')", true},
      {"echo " + std::string(9000, 'a') + " vx", true},
  };
  TempDir home;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command.substr(0, 60));
    nlohmann::ordered_json event = nlohmann::ordered_json::parse(hostPreToolUseEvent(c.command));
    event["cwd"] = "C:/Users/me/vx-notes";
    event["transcript_path"] = "C:/Users/me/.claude/projects/C--Users-me-vx-notes/s.jsonl";
    RunResult cmd = hook("pre-tool-use-vx", event.dump());
    RunResult sh = runProgram(
        home.path(), {kHook.string(), "pre-tool-use-vx"},
        RunOptions{.binary = "/bin/sh", .env = {{"PATH", "/nonexistent"}}, .stdinText = event.dump()});
    for (const RunResult* r : {&cmd, &sh}) {
      EXPECT_EQ(r->status, 0) << *r;
      EXPECT_EQ(r->err, "") << *r;
      if (c.asks) {
        EXPECT_NE(askReason(*r).find("could not run vx"), std::string::npos) << *r;
      } else {
        EXPECT_EQ(r->out, "") << *r;
      }
    }
  }
}

TEST_F(HookScriptUnderCmd, HandsTheEventToVxUntouched) {
  if (vxFolder().empty()) GTEST_SKIP() << "VX_TEST_WINDOWS_VX names no Windows vx.exe";
  RunResult plain = hook("pre-tool-use-vx", hostPreToolUseEvent("ls -la"), vxFolder());
  EXPECT_EQ(plain.status, 0) << plain;
  EXPECT_EQ(plain.out + plain.err, "") << plain;
  // Quotes, a line break and cmd's own special characters reach vx as the host wrote them.
  RunResult named =
      hook("pre-tool-use-vx", hostPreToolUseEvent("echo \"%PATH%\" ^& | > x\nvx delete old/ draft.md --yes"),
           vxFolder());
  EXPECT_EQ(named.status, 0) << named;
  EXPECT_EQ(named.err, "") << named;
  EXPECT_NE(askReason(named).find(R"(vx delete --yes would delete "old/", "draft.md")"), std::string::npos)
      << named;
}

TEST_F(HookScriptUnderCmd, UnderCodexWithoutAProgramTurnsAwayAndReminds) {
  RunResult named = hook("pre-tool-use-vx", hostPreToolUseEvent("vx-codex read file a.md"), {}, "vx-codex");
  EXPECT_EQ(named.status, 0) << named;
  EXPECT_EQ(named.err, "") << named;
  EXPECT_EQ(decisionOf(named), std::make_pair(std::string("deny"), kCouldNotJudge)) << named;

  RunResult start = hook("session-start", hostSessionStartEvent("s1"), {}, "vx-codex");
  EXPECT_EQ(start.status, 0) << start;
  EXPECT_EQ(start.err, "") << start;
  EXPECT_EQ(
      start.out,
      "vx-codex is available for the team's shared knowledge store (spaces); the vx-codex skill has its "
      "commands.\r\n"
      "vx-codex takes the task id from CODEX_THREAD_ID, which Codex sets for every command, when neither "
      "--task-id nor VX_TASK_ID is given.\r\n"
      "Name the space with VX_SPACE_ROOT or --space-root.\r\n"
      "Write to scratch (--temporary or .vx_tmp/) freely. Web-visible writes and patches, uploads and "
      "deletes need the user's explicit yes before you re-run them with --yes; Codex asks the user before "
      "a vx-codex command with --yes right after its command words runs, alone on the line (vx-codex "
      "delete --yes docs/old.md); other spellings are turned away.\r\n");

  // A word that is none of vx's commands is treated as absent.
  RunResult other = hook("pre-tool-use-vx", hostPreToolUseEvent("vx delete a --yes"), {}, "..\\evil");
  EXPECT_EQ(other.status, 0) << other;
  EXPECT_EQ(decisionOf(other),
            std::make_pair(std::string("ask"), kCouldNotJudge + " Allow it only if you agreed to this."))
      << other;
}

// The host's command reaches the program, found on PATH or, with none there, beside the skills.
TEST_F(HookScriptUnderCmd, TheProgramFoundJudgesForTheHost) {
  if (vxFolder().empty()) GTEST_SKIP() << "VX_TEST_WINDOWS_VX names no Windows vx.exe";
  const fs::path skills = dir.path() / "Zoë O'Brien/.agents/skills";
  fs::create_directories(skills / "vx/hooks");
  fs::create_directories(skills / "vx-codex/bin");
  fs::copy_file(kHook, skills / "vx/hooks/run-hook.cmd");
  const std::string held = "vx-codex delete docs/old.md --yes";
  const std::string heldReason = R"(vx-codex delete --yes would delete "docs/old.md")";

  RunResult onPath = hook("pre-tool-use-vx", hostPreToolUseEvent(held), vxFolder(), "vx-codex");
  EXPECT_EQ(onPath.status, 0) << onPath;
  EXPECT_EQ(decisionOf(onPath).first, "deny") << onPath;
  EXPECT_TRUE(decisionOf(onPath).second.starts_with(heldReason)) << onPath;

  fs::copy_file(std::getenv("VX_TEST_WINDOWS_VX"), skills / "vx-codex/bin/vx-codex.exe");
  const fs::path script = skills / "vx/hooks/run-hook.cmd";
  RunResult shipped = hook("pre-tool-use-vx", hostPreToolUseEvent(held), {}, "vx-codex", script);
  EXPECT_EQ(shipped.status, 0) << shipped;
  EXPECT_EQ(shipped.err, "") << shipped;
  EXPECT_TRUE(decisionOf(shipped).second.starts_with(heldReason)) << shipped;
  for (const std::string command : {"vx-codex read file docs/a.md", "vx-codex delete --yes docs/old.md"}) {
    RunResult passes = hook("pre-tool-use-vx", hostPreToolUseEvent(command), {}, "vx-codex", script);
    EXPECT_EQ(passes.status, 0) << passes;
    EXPECT_EQ(passes.out + passes.err, "") << passes;
  }
}

}  // namespace
}  // namespace vx::test
