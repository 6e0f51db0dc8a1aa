// The programs a command line runs, through wrappers, shells, eval and keywords.
#include "shellwords/programs.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vx::shellwords {
namespace {

// Each run as one line: the variables set for it (NAME=value), then its words.
std::vector<std::string> runsOf(const std::string& script) {
  std::vector<std::string> shown;
  for (const ProgramRun& run : programRuns(script)) {
    std::vector<std::string> parts;
    for (const auto& [name, value] : run.env) parts.push_back(name + "=" + value.text);
    for (const Word& w : run.argv) parts.push_back(w.text);
    std::string line;
    for (const std::string& p : parts) line += (line.empty() ? "" : " ") + p;
    shown.push_back(line);
  }
  return shown;
}

TEST(ProgramRuns, FindsProgramsThroughWrappersShellsAndKeywords) {
  struct Case {
    const char* name;
    std::string script;
    std::vector<std::string> want;
  };
  std::string evals;
  for (int i = 0; i < 8; ++i) evals += "eval ";
  const Case cases[] = {
      {"Plain", "ls -la", {"ls -la"}},
      {"AssignmentsOnTheLine",
       "cd /tmp && VX_SPACE_ROOT=team ~/bin/vx delete old/",
       {"cd /tmp", "VX_SPACE_ROOT=team ~/bin/vx delete old/"}},
      {"AssignmentsForTheRest", "export A=1 B; C=2; vx x; D=3 true", {"A=1 C=2 vx x", "A=1 C=2 D=3 true"}},
      {"Env", "env -i A=1 -u B -C /tmp vx x", {"A=1 vx x"}},
      {"WrappersInARow",
       "sudo -u root nice -n 5 timeout -s KILL 10 stdbuf -o0 nohup time -f %e vx x",
       {"vx x"}},
      {"Xargs", "find . | xargs -n 1 -I {} vx delete {}", {"find .", "vx delete {}"}},
      {"DoubleDash", "env -- vx x; exec -a name vx y", {"vx x", "vx y"}},
      {"CommandLocatesOnly",
       "command -v vx; command -pV vx; command -p vx x; builtin echo",
       {"vx x", "echo"}},
      {"WrapperWithoutCommand", "env; timeout 5; nohup", {}},
      {"ShellC",
       "bash -lc 'vx delete a'; sh -o errexit -c \"vx b\" name; dash -- script; zsh -c",
       {"vx delete a", "vx b"}},
      {"ShellCKnownOnlyWhenItRuns", "sh -c \"$CMD\"; sh script.sh", {}},
      {"Eval", "A=1 eval 'vx a' b", {"A=1 vx a b"}},
      {"EvalDepthBound", evals + "vx a; eval " + evals + "vx b", {"vx a"}},
      {"Keywords",
       "if true; then vx a; fi; ! vx b; { vx c; }; while x; do vx d; done",
       {"true", "vx a", "vx b", "vx c", "x", "vx d"}},
      {"Substitutions", "echo $(vx a) `vx b`", {"vx a", "vx b", "echo $(vx a) `vx b`"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(runsOf(c.script), c.want);
  }
}

TEST(ProgramName, IsTheLastPathElementWithoutExe) {
  struct Case {
    const char* word;
    const char* want;
  };
  const Case cases[] = {{"vx", "vx"},
                        {"/usr/local/bin/vx-codex", "vx-codex"},
                        {"C:/tools/vx.EXE", "vx"},
                        {"dir/", ""},
                        {".exe", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(programName(Word{.text = c.word}), c.want);
  }
}

}  // namespace
}  // namespace vx::shellwords
