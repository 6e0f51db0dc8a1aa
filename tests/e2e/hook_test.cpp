// `hook-pre-tool-use`: the hidden command behind the hook script, given the host's event on
// standard input, in a home without credentials and without a task or space.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "run_in_process.h"

namespace vx::test {
namespace {

// A host's tool event goes to the hook on standard input, and its answer is read from standard
// output: nothing lets the command pass, "ask" puts it to the user and "deny" turns it away. In
// all these cases the hook must exit with 0 and leave standard error empty. judge() wraps a
// command line in a well-formed event, and its args can add the word that names the host;
// decision() takes the answer apart again. Tests of malformed events call runInProcess directly,
// because judge() serialises its event and could not produce them.
RunResult judge(const TempDir& home, const std::string& command,
                const std::map<std::string, std::string>& env = {}, std::vector<std::string> args = {}) {
  const std::string event = nlohmann::json{{"tool_input", {{"command", command}}}}.dump();
  args.insert(args.begin(), "hook-pre-tool-use");
  return runInProcess(home.path(), args, RunOptions{.env = env, .stdinText = event});
}

// The decision and its reason; both empty when the hook gives no answer.
std::pair<std::string, std::string> decision(const RunResult& r) {
  // With exceptions switched off, output that is not JSON gives a discarded value, which is not an
  // object and so takes the early return below.
  const auto out = nlohmann::json::parse(r.out, nullptr, false);
  // Unreadable output is handed back as the decision, so a comparison with "ask", "deny" or
  // nothing fails and shows the text.
  if (r.out.empty() || !out.is_object()) return {r.out, ""};
  return {out.value("/hookSpecificOutput/permissionDecision"_json_pointer, ""),
          out.value("/hookSpecificOutput/permissionDecisionReason"_json_pointer, "")};
}

TEST(HookPreToolUse, PrintsTheHostsAskDecision) {
  TempDir home;
  RunResult r = judge(home, "vx delete old/ draft.md --yes --space-root team");
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_EQ(r.err, "");
  // The answer is compared byte for byte, which also fixes the order of the keys, the escaped
  // quotes around the paths and the final line break. The table tests below look at parsed fields
  // instead.
  EXPECT_EQ(
      r.out,
      R"({"hookSpecificOutput":{"hookEventName":"PreToolUse","permissionDecision":"ask",)"
      R"("permissionDecisionReason":"vx delete --yes would delete \"old/\", \"draft.md\" in space \"team\". )"
      R"(Allow it only if you agreed to this."}})"
      "\n");
}

// The command line is read with vx's own flags and argument rules.
TEST(HookPreToolUse, ReadsTheLineAsVxDoes) {
  struct Case {
    const char* name;
    std::string command;
    std::string reason;  // empty: passes silently
    // These variables belong to the hook's own process, not to the command line it reads. In
    // SpaceOfTheHook the line names no space, so VX_SPACE_ROOT=mine from here puts "mine" in the
    // reason.
    std::map<std::string, std::string> env = {};
  };
  // This ending is expected where neither the line nor the hook's environment gives a space.
  // EmptySpaceRootFallsBack shows the order: its empty --space-root is passed over, and the
  // assignment in front of the command supplies "line".
  const std::string anySpace = " in the space that VX_SPACE_ROOT names. Allow it only if you agreed to this.";
  // This wording is for lines whose words cannot be settled before the shell expands them, so that
  // neither the command's arguments nor its flags are certain.
  const std::string unsure =
      " gets words known only when it runs, so it may confirm with --yes what vx holds "
      "back, in the space that VX_SPACE_ROOT names. Allow it only if you agreed to this.";
  // Flags take their values first: --task-id swallows "delete", which leaves upload as the
  // command, and --old swallows --yes, which leaves nothing confirmed and so no question. Quoting
  // decides how much a variable can change. "docs/$F" can only be a path, while "$F" alone might
  // turn out to be a flag. Likewise --dry-run="$D" stays one word, but --dry-run=$D may split into
  // several and gets the unsure wording. Lines that vx would refuse, such as one with three
  // arguments to write file or an unknown --force, pass silently.
  const Case cases[] = {
      {"GlobalValueFlagTakesAWord", "vx --task-id delete upload a --yes",
       R"(vx upload --yes would upload "a" to "/")" + anySpace},
      {"ValueFlagTakesTheYes", "vx write patch docs/a.md --old --yes --new b", ""},
      {"PatchFromAVariable", R"(vx write patch .vx_tmp/x --patch "$P" -y)",
       "vx write patch --yes would modify whatever files its patch names (the patch is not on the command "
       "line)" +
           anySpace},
      {"TypedLineBreaksAreNoLineBreaks",
       R"(vx write patch docs/a.md --patch '*** Begin Patch\n*** Add File: b.md\n*** End Patch' --yes)",
       R"(vx write patch --yes would modify "docs/a.md", visible on the web,)" + anySpace},
      {"PatchFromAHereDocument",
       "vx write patch .vx_tmp/x --patch \"$(cat <<'EOF'\n*** Begin Patch\n*** Add File: b.md\n+x\n*** End "
       "Patch\nEOF\n)\" --yes",
       R"(vx write patch --yes would modify "b.md", visible on the web,)" + anySpace},
      {"PathThatMayBeAFlag", R"(vx write file "$F" --yes)", "vx write file" + unsure},
      {"PathKnownNotToBeAFlag", R"(vx write file "docs/$F" --yes)",
       R"(vx write file --yes would write "docs/$F", visible on the web,)" + anySpace},
      {"TooManyArguments", "vx write file a b c --yes", ""},
      {"SplittingWordLeavesTheCountOpen", "vx upload docs/*.md -y --dest-dir=/in",
       R"(vx upload --yes would upload "docs/*.md" to "/in")" + anySpace},
      {"CommandKnownOnlyWhenItRuns", "vx $CMD x --yes", "vx" + unsure},
      {"ProgramKnownOnlyWhenItRuns", R"("$TOOL" delete a --yes)",
       R"($TOOL delete --yes would delete "a")" + anySpace},
      {"NoArgument", "vx upload -y", ""},
      {"YesKnownOnlyWhenItRuns", R"(vx delete a --yes="$Y")",
       R"(vx delete --yes would delete "a")" + anySpace},
      {"DryRunKnownOnlyWhenItRuns", R"(vx delete a --dry-run="$D" --yes)",
       R"(vx delete --yes would delete "a")" + anySpace},
      {"SplittingValueMayAddWords", "vx delete a --dry-run=$D --yes", "vx delete" + unsure},
      {"HelpInCombinedShorts", "vx delete a -yh", ""},
      {"UnknownFlagIsRefused", "vx delete --force a --yes", ""},
      {"EmptySpaceRootFallsBack", "VX_SPACE_ROOT=line vx delete a --yes --space-root ''",
       R"(vx delete --yes would delete "a" in space "line". Allow it only if you agreed to this.)"},
      {"SpaceOfTheHook",
       "vx-codex delete a -y",
       R"(vx-codex delete --yes would delete "a" in space "mine". Allow it only if you agreed to this.)",
       {{"VX_SPACE_ROOT", "mine"}}},
      {"WindowsPath", R"('C:\Users\me\bin\vx.exe' delete a --yes)",
       R"(vx delete --yes would delete "a")" + anySpace},
      {"Capitals", "VX delete a --yes", R"(VX delete --yes would delete "a")" + anySpace},
      {"WindowsPathInCapitals", R"('C:\tools\VX.EXE' delete a --yes)",
       R"(VX delete --yes would delete "a")" + anySpace},
      {"OneQuestionForALineMetTwice", R"(find . -name "*.md" -exec vx delete {} --yes \;)",
       "vx delete" + unsure},
      {"ScratchContentKnownOnlyWhenItRuns", R"!(vx write file .vx_tmp/a.md "$(cat notes)" --yes)!", ""},
      {"ContentKnownOnlyWhenItRunsBeforeThePath", R"!(vx write file "$(cat notes)" .vx_tmp/a.md --yes)!",
       "vx write file" + unsure},
      {"BytesThatAreNotUtf8", R"(vx delete $'d\xffx' --yes)",
       "vx delete --yes would delete \"d\xEF\xBF\xBDx\"" + anySpace},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir home;
    RunResult r = judge(home, c.command, c.env);
    EXPECT_EQ(r.status, 0) << r;
    EXPECT_EQ(r.err, "") << r;
    if (c.reason.empty()) {
      // Silence has to be complete: even an empty JSON object would fail here.
      EXPECT_EQ(r.out, "") << r;
      continue;
    }
    const auto out = nlohmann::json::parse(r.out, nullptr, false);
    // The reason has to be valid JSON text whatever the command held. In BytesThatAreNotUtf8 the
    // byte FF therefore comes back as the replacement character, EF BF BD in UTF-8.
    EXPECT_EQ(out.value("/hookSpecificOutput/permissionDecisionReason"_json_pointer, ""), c.reason) << r;
  }
}

// Codex ignores "ask": a line that Codex's own rule for vx asks the user about gets no answer, and
// any other line that vx would ask about is turned away, saying how to write it.
TEST(HookPreToolUse, UnderCodexTurnsAwayWhatItsRuleDoesNotAskAbout) {
  TempDir home;
  // Denials of a readable line end with this advice. It holds no quote or backslash character, so
  // it can also be spliced into the raw JSON below without escaping.
  const std::string howTo =
      " Run it alone, every word written out (no redirection, pipe, variable or backslash), with --yes right "
      "after the command words, for Codex to ask the user, as in: vx-codex delete --yes docs/old.md";
  // The last argument tells the hook that its host is Codex. The line is turned away because --yes
  // follows the path instead of the command words.
  RunResult held = judge(home, "vx-codex delete docs/old.md --yes --space-root team", {}, {"vx-codex"});
  EXPECT_EQ(held.status, 0) << held;
  EXPECT_EQ(held.err, "");
  EXPECT_EQ(
      held.out,
      R"({"hookSpecificOutput":{"hookEventName":"PreToolUse","permissionDecision":"deny",)"
      R"("permissionDecisionReason":"vx-codex delete --yes would delete \"docs/old.md\" in space \"team\".)" +
          howTo + "\"}}\n");

  struct Case {
    std::string command;
    bool denied;  // else no answer
  };
  // Small differences decide. --yes directly after delete gets no answer, but -y in the same place
  // is denied, and so is --yes after the path or behind a global flag. Single quotes make "$two >
  // three" plain text, yet a backslash is denied even inside them. Double quotes are fine around
  // b.md but not around $F. A single line break at the end is enough for a denial. The program
  // must be written as plain vx or vx-codex: a full path, a quoted name or vx-hermes is denied.
  const Case cases[] = {
      // Codex's rule asks: --yes right after the command words of a held-back command.
      {"vx-codex delete --yes docs/old.md", false},
      {"vx delete --yes 'docs/old one.md' \"b.md\"", false},
      {"vx-codex write file --yes docs/a.md 'line one\nline $two > three'", false},
      {"vx-codex write patch --yes docs/a.md --old a --new b", false},
      {"vx-codex upload --yes ./report --dest-dir /inbox", false},
      {"  vx-codex\tdelete --yes a", false},
      // What vx does not hold back passes as before.
      {"vx-codex read file docs/a.md", false},
      {"vx-codex delete docs/old.md", false},
      // The rule does not see these, or Codex does not read the line into words.
      {"vx-codex delete -y docs/old.md", true},
      {"vx-codex --space-root team delete --yes a", true},
      {"vx-codex delete a --yes", true},
      {"vx-codex write file --yes docs/a.md < a.md", true},
      {"vx-codex delete --yes a > out.txt", true},
      {"vx-codex delete --yes a 2>&1", true},
      {"vx-codex delete --yes a &", true},
      {"vx-codex delete --yes a |", true},
      {"vx-codex delete --yes a # old", true},
      {"vx-codex delete --yes a\n", true},
      {"(vx-codex delete --yes a)", true},
      {"cd docs && vx-codex delete --yes a", true},
      {"vx-codex read file a | vx-codex delete --yes b", true},
      {"VX_SPACE_ROOT=team vx-codex delete --yes a", true},
      {"/usr/local/bin/vx-codex delete --yes a", true},
      {"'vx-codex' delete --yes a", true},
      {"vx-hermes delete --yes a", true},
      {"vx-codex delete --yes \"$F\"", true},
      {"vx-codex delete --yes a\\ b", true},
      {"vx-codex delete --yes $'a'", true},
      {"vx-codex write file --yes a.md <<'EOF'\nx\nEOF", true},
      // Bare characters that make Codex check the line as a whole, though the shell reads a word.
      {"vx-codex delete --yes x^y", true},
      {"vx-codex delete --yes x#y", true},
      {"vx-codex delete --yes x}", true},
      {"vx-codex delete --yes ~/x", true},
      {"vx-codex delete --yes 'a\\b'", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    RunResult r = judge(home, c.command, {}, {"vx-codex"});
    EXPECT_EQ(r.status, 0) << r;
    EXPECT_EQ(r.err, "") << r;
    const auto [kind, reason] = decision(r);
    // An empty kind also stands for no output at all, so this one comparison covers the lines that
    // must stay unanswered.
    EXPECT_EQ(kind, c.denied ? "deny" : "") << r;
    if (c.denied) {
      // The start of the reason changes with the command, so only the shared advice at its end is
      // compared.
      EXPECT_TRUE(reason.ends_with(howTo)) << reason;
    }
  }
}

// Every host but Codex, and a word that names no host, get Claude Code's form; so does an event
// that cannot be read, which Codex turns away.
TEST(HookPreToolUse, AnswersInTheHostsForm) {
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string decision;
  };
  // --yes stands in the right place here, but the program is vx-openclaw, which Codex's rule does
  // not cover. That is why the same line gives "deny" under vx-codex and "ask" elsewhere.
  const std::string line = R"({"tool_input": {"command": "vx-openclaw delete --yes a"}})";
  // Both closing braces are missing, so the event does not parse even though the command in it is
  // complete.
  const std::string unreadable = R"({"tool_input": {"command": "vx delete --yes a")";
  // The host word has to match exactly: "codex" without the prefix names no host and gets the same
  // "ask" as an empty list.
  const Case cases[] = {
      {{}, line, "ask"},
      {{"vx"}, line, "ask"},
      {{"vx-openclaw"}, line, "ask"},
      {{"vx-hermes"}, line, "ask"},
      {{"codex"}, line, "ask"},
      {{"vx-codex"}, line, "deny"},
      {{"vx-codex"}, unreadable, "deny"},
      {{"vx-hermes"}, unreadable, "ask"},
  };
  TempDir home;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args) + " " + c.input);
    std::vector<std::string> args = {"hook-pre-tool-use"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // The input goes in as it stands, since the unreadable event could not be built through
    // judge().
    RunResult r = runInProcess(home.path(), args, RunOptions{.stdinText = c.input});
    EXPECT_EQ(r.status, 0) << r;
    EXPECT_EQ(r.err, "") << r;
    EXPECT_EQ(decision(r).first, c.decision) << r;
  }
}

// An event without a shell command passes; one it cannot read at all passes only when nothing in
// it may name vx.
TEST(HookPreToolUse, AsksAboutAnEventItCannotReadWhenItMayRunVx) {
  struct Case {
    std::string input;
    bool asks;
  };
  const Case cases[] = {
      {"", false},
      {"[]", false},
      {"not json", false},
      {R"({"tool_input": "vx delete a --yes"})", false},
      {R"({"tool_input": {"command": ["vx"]}})", false},
      {"{\"tool_input\": {\"command\": \"vx delete \xff --yes\"}}", true},  // not UTF-8
      {R"({"tool_input": {"command": "vx delete a --yes", "description": "\ud800"}})",
       true},  // lone surrogate
      {R"({"tool_input": {"command": "\u0076x delete a --yes", "x": "\udc00"}})", true},
      {R"({"tool_input": {"command": "ls", "description": "\ud800"})", false},
      {R"({"tool_input": {"command": "vx delete old/ --yes")", true},  // cut short
  };
  TempDir home;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    RunResult r = runInProcess(home.path(), {"hook-pre-tool-use"}, RunOptions{.stdinText = c.input});
    EXPECT_EQ(r.status, 0) << r;
    EXPECT_EQ(r.err, "") << r;
    if (!c.asks) {
      EXPECT_EQ(r.out, "") << r;
      continue;
    }
    // The answer has to be well-formed JSON even though the event was not.
    const auto out = nlohmann::json::parse(r.out, nullptr, false);
    // The reason is a fixed sentence that quotes nothing from the event, as no command could be
    // read from it.
    EXPECT_EQ(
        out.value("/hookSpecificOutput/permissionDecisionReason"_json_pointer, ""),
        "The hook could not read this command (not valid JSON), and it may run vx. Allow it only if you "
        "agreed to this.")
        << r;
  }
}

}  // namespace
}  // namespace vx::test
