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
  const Case cases[] = {
      {"GlobalValueFlagTakesAWord", "vx --task-id delete upload a --yes",
       R"(vx upload --yes would upload "a" to "/")" + anySpace},
      {"ValueFlagTakesTheYes", "vx write patch docs/a.md --old --yes --new b", ""},
      {"PatchFromAVariable", R"(vx write patch .vx_tmp/x --patch "$P" -y)",
       "vx write patch --yes would modify whatever files its patch names (the patch is not on the command "
       "line)" +
           anySpace},
      {"PatchWithTypedLineBreaks",
       R"(vx write patch docs/a.md --patch '*** Begin Patch\n*** Add File: b.md\n*** End Patch' --yes)",
       R"(vx write patch --yes would modify "docs/a.md", "b.md", visible on the web,)" + anySpace},
      {"QuotedVariablePath", R"(vx write file "$F" --yes)",
       R"(vx write file --yes would write "$F", visible on the web,)" + anySpace},
      {"TooManyArguments", "vx write file a b c --yes", ""},
      {"SplittingWordLeavesTheCountOpen", "vx upload $FILES -y --dest-dir=/in",
       R"(vx upload --yes would upload "$FILES" to "/in")" + anySpace},
      {"NoArgument", "vx upload -y", ""},
      {"YesKnownOnlyWhenItRuns", "vx delete a --yes=$Y", R"(vx delete --yes would delete "a")" + anySpace},
      {"DryRunKnownOnlyWhenItRuns", "vx delete a --dry-run=$D --yes",
       R"(vx delete --yes would delete "a")" + anySpace},
      {"HelpInCombinedShorts", "vx delete a -yh", ""},
      {"UnknownFlagIsASwitch", "vx delete --force a --yes", R"(vx delete --yes would delete "a")" + anySpace},
      {"EmptySpaceRootFallsBack", "VX_SPACE_ROOT=line vx delete a --yes --space-root ''",
       R"(vx delete --yes would delete "a" in space "line". Allow it only if you agreed to this.)"},
      {"SpaceOfTheHook",
       "vx-codex delete a -y",
       R"(vx-codex delete --yes would delete "a" in space "mine". Allow it only if you agreed to this.)",
       {{"VX_SPACE_ROOT", "mine"}}},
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

TEST(HookPreToolUse, PassesWhatItCannotRead) {
  const std::string inputs[] = {
      "",
      "[]",
      R"({"tool_input": "vx delete a --yes"})",
      R"({"tool_input": {"command": ["vx"]}})",
      "{\"tool_input\": {\"command\": \"vx delete \xff --yes\"}}",  // not UTF-8
  };
  TempDir home;
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input);
    RunResult r = runInProcess(home.path(), {"hook-pre-tool-use"}, RunOptions{.stdinText = input});
    EXPECT_EQ(r.status, 0) << r;
    EXPECT_EQ(r.out + r.err, "") << r;
  }
}

}  // namespace
}  // namespace vx::test
