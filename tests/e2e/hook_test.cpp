// `hook-pre-tool-use`: the hidden command behind the hook script, given the host's event on
// standard input, in a home without credentials and without a task or space.
#include <map>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "run_in_process.h"

namespace vx::test {
namespace {

RunResult judge(const TempDir& home, const std::string& command,
                const std::map<std::string, std::string>& env = {}) {
  const std::string event = nlohmann::json{{"tool_input", {{"command", command}}}}.dump();
  return runInProcess(home.path(), {"hook-pre-tool-use"}, RunOptions{.env = env, .stdinText = event});
}

TEST(HookPreToolUse, PrintsTheHostsAskDecision) {
  TempDir home;
  RunResult r = judge(home, "vx delete old/ draft.md --yes --space-root team");
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_EQ(r.err, "");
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
    std::map<std::string, std::string> env = {};
  };
  const std::string anySpace = " in the space that VX_SPACE_ROOT names. Allow it only if you agreed to this.";
  const std::string unsure =
      " gets words known only when it runs, so it may confirm with --yes what vx holds "
      "back, in the space that VX_SPACE_ROOT names. Allow it only if you agreed to this.";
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
      EXPECT_EQ(r.out, "") << r;
      continue;
    }
    const auto out = nlohmann::json::parse(r.out, nullptr, false);
    EXPECT_EQ(out.value("/hookSpecificOutput/permissionDecisionReason"_json_pointer, ""), c.reason) << r;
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
    const auto out = nlohmann::json::parse(r.out, nullptr, false);
    EXPECT_EQ(
        out.value("/hookSpecificOutput/permissionDecisionReason"_json_pointer, ""),
        "The hook could not read this command (not valid JSON), and it may run vx. Allow it only if you "
        "agreed to this.")
        << r;
  }
}

}  // namespace
}  // namespace vx::test
