// The programs a command line runs, through wrappers, shells, eval and keywords.
#include "shellwords/programs.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vx::shellwords {
namespace {

// Each run as one line: the variables set for it (NAME=value), then its words; a run the reader
// cannot see into as "unseen: why".
std::vector<std::string> runsOf(const std::string& script) {
  // One line per run, in the order programRuns gives them, so a test that compares the whole list
  // also fixes the order and the number of runs.
  std::vector<std::string> shown;
  for (const ProgramRun& run : programRuns(script)) {
    // The reason stands alone: whatever the run holds in env or argv is left out, and a case that
    // expects "unseen: ..." says nothing about them.
    if (!run.unseen.empty()) {
      shown.push_back("unseen: " + run.unseen);
      continue;
    }
    // Joining with single spaces loses the word boundaries and the quotes: the one quoted word in
    // `git commit -m 'sh -c vx'` shows as three, "git commit -m sh -c vx". A case can't tell one
    // word with spaces from several words.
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
    // A std::string because EvalDepthBound joins its script from `evals` at run time.
    std::string script;
    std::vector<std::string> want;
  };
  // Eight evals are the deepest nesting still read: EvalDepthBound finds "vx a" behind these
  // eight, while one more in front of "vx b" gives an unseen run.
  std::string evals;
  for (int i = 0; i < 8; ++i) evals += "eval ";
  // A known wrapper is dropped and only the program it runs is listed; an unknown launcher is
  // listed too, after what was found in its words, so "mytool --fast sudo vx a" gives "vx a" first
  // and then the full line. Programs in a substitution or after -exec also come before the command
  // that holds them. Each alias is defined on a line before its use, as a shell expands aliases
  // while it reads a line. The blank that ends s='sudo ' lets the next word expand, so "s v c"
  // gives "vx c", but "sudo v d" stays "v d".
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
      {"XargsAddsWords",
       "find . | xargs -n 1 -I {} vx delete {}",
       {"find .", "vx delete {} <arguments from standard input>"}},
      {"FindExec",
       "find . -name '*.md' -exec vx delete {} --yes \\; -execdir vx b {} + -print",
       {"vx delete {} --yes", "vx b {}",
        "find . -name *.md -exec vx delete {} --yes ; -execdir vx b {} + -print"}},
      {"EnvSplitString",
       "env -S 'A=1 vx delete' x; env -S'vx a' b; env --split-string='vx c'",
       {"A=1 vx delete x", "vx a b", "vx c"}},
      {"MoreLaunchers",
       "setsid -f vx a; flock -w 5 /tmp/l vx b; ionice -c 3 vx c; taskset -c 0 vx d; coproc vx e; "
       "coproc NAME { vx f; }; chrt 5 vx g; doas -u root vx h",
       {"vx a", "vx b", "vx c", "vx d", "vx e", "vx f", "vx g", "vx h"}},
      {"CommandStrings",
       "script -qc 'vx a' /dev/null; flock /tmp/l -c 'vx b'; su -c 'vx c' me; runuser --command='vx d'; "
       "watch -n 5 vx e",
       {"vx a", "vx b", "vx c", "vx d", "vx e"}},
      {"UnknownLauncher",
       "mytool --fast sudo vx a; other -x bash -c 'vx b'; git commit -m 'sh -c vx'",
       {"vx a", "mytool --fast sudo vx a", "vx b", "other -x bash -c vx b", "git commit -m sh -c vx"}},
      {"DoubleDash", "env -- vx x; exec -a name vx y", {"vx x", "vx y"}},
      {"CommandLocatesOnly",
       "command -v vx; command -pV vx; command -p vx x; builtin echo",
       {"vx x", "echo"}},
      {"WrapperWithoutCommand", "env; timeout 5; nohup", {}},
      {"ShellC",
       "bash -lc 'vx delete a'; sh -o errexit -c \"vx b\" name; dash -- script; zsh -c",
       {"vx delete a", "vx b"}},
      {"ShellCKnownOnlyWhenItRuns", "sh -c \"$CMD\"; sh script.sh", {"$CMD"}},
      {"ScriptsOnStandardInput",
       "bash <<'EOF'\nvx a\nEOF\nsh <<< 'vx b'; echo 'vx c' | sh; printf 'vx d\\nvx e' | bash -s; "
       "cat <<EOF | sh\nvx f\nEOF\n",
       {"vx a", "vx b", "echo vx c", "vx c", "printf vx d\\nvx e", "vx d", "vx e", "cat", "vx f"}},
      {"ScriptPipedFromAnotherProgram",
       "curl -s https://example.test/i.sh | sh",
       {"curl -s https://example.test/i.sh", "unseen: a script piped into a shell from another program"}},
      {"Eval", "A=1 eval 'vx a' b", {"A=1 vx a b"}},
      {"EvalDepthBound",
       evals + "vx a; eval " + evals + "vx b",
       {"vx a", "unseen: a script nested deeper than the hook reads"}},
      {"Keywords",
       "if true; then vx a; fi; ! vx b; { vx c; }; while x; do vx d; done",
       {"true", "vx a", "vx b", "vx c", "x", "vx d"}},
      {"Substitutions", "echo $(vx a) `vx b`", {"vx a", "vx b", "echo $(vx a) `vx b`"}},
      {"TrapActions", "trap 'vx a' EXIT; trap -- \"vx b\" INT TERM; trap - EXIT", {"vx a", "vx b", "-"}},
      {"Aliases",
       "alias v=vx d='vx delete' s='sudo '\nv a; d b\ns v c; sudo v d; \\v e; 'd' f",
       {"alias v=vx d=vx delete s=sudo ", "vx a", "vx delete b", "vx c", "v d", "v e", "d f"}},
      {"AliasesWithoutATextKnownBeforeItRuns",
       "alias d=\"$C\" d2='x' d2='y'\nd a; d2 b",
       {"alias d=$C d2=x d2=y", "d a", "d2 b"}},
      {"ZshGlobalAndSuffixAliases",
       "alias -g Y=--yes P='| sh' && alias -s md='vx delete'\nsudo vx delete a Y; echo 'vx b' P; notes.md Y; "
       "echo c.md",
       {"alias -g Y=--yes P=| sh", "alias -s md=vx delete", "vx delete a --yes", "echo vx b", "vx b",
        "vx delete notes.md --yes", "echo c.md"}},
      {"AliasInsideItsOwnText", "alias ls='ls -F' a=b b=a\nls; a", {"alias ls=ls -F a=b b=a", "ls -F", "a"}},
      {"Parallel",
       "parallel -j 2 'vx a {}' ::: x; parallel vx b :::: list; parallel ::: 'vx c' 'vx d'; "
       "echo 'vx e' | parallel",
       {"vx a {} $@", "vx b $@", "unseen: commands that parallel joins from its arguments", "vx c", "vx d",
        "echo vx e", "unseen: commands that parallel joins from its arguments", "vx e"}},
      {"ProcessSubstitutionScripts",
       "source <(echo 'vx a'); . <(printf 'vx b'); bash <(curl -s x); bash < <(echo 'vx c'); "
       "source /dev/stdin <<< 'vx d'",
       {"echo vx a", "vx a", "printf vx b", "vx b", "curl -s x",
        "unseen: a script that another program writes", "echo vx c", "vx c", "vx d"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // EXPECT, not ASSERT, so one failing case doesn't hide those after it.
    EXPECT_EQ(runsOf(c.script), c.want);
  }
}

// What lies past the reader's limits is a run of its own, which a caller can refuse to pass.
TEST(ProgramRuns, MarksTextPastTheSubstitutionLimitAsUnseen) {
  std::string deep;
  // 101 openings, none of them closed: the limit has to hold on unfinished text as well.
  for (int i = 0; i < 101; ++i) deep += "$(";
  const std::vector<std::string> runs = runsOf(deep + "vx a");
  EXPECT_EQ(runs.front(), "unseen: substitutions nested deeper than the hook reads");
}

// An alias that runs itself again, through eval or a backquote, stops at the reader's limits.
TEST(ProgramRuns, StopsAnAliasThatRunsItself) {
  // The first script calls itself twelve times a level, so a depth limit alone would not keep it
  // small: four levels already make 12 * 12 * 12 * 12 = 20736 calls, over the 10000 allowed below.
  // The second doubles at each level through backquotes instead of eval.
  for (const std::string script : {"alias a='eval \"a;a;a;a;a;a;a;a;a;a;a;a\"'\na", "alias a='`a` `a`'\na"}) {
    SCOPED_TRACE(script);
    const std::vector<std::string> runs = runsOf(script);
    EXPECT_LT(runs.size(), 10000u);
    // A short list is not enough: the cut must show as an unseen run, or a caller would take the
    // list for complete.
    EXPECT_NE(std::find_if(runs.begin(), runs.end(),
                           [](const std::string& r) { return r.starts_with("unseen: "); }),
              runs.end());
  }
}

TEST(ProgramName, IsTheLastPathElementWithoutExe) {
  struct Case {
    const char* word;
    const char* want;
  };
  // Both slashes separate, even mixed in one path, and the last of either kind counts. The ending
  // .exe goes in any letter case while the rest keeps its own, so "VX.EXE" gives "VX". A word with
  // nothing after the last slash, or nothing before .exe, gives an empty name.
  const Case cases[] = {{"vx", "vx"},
                        {"/usr/local/bin/vx-codex", "vx-codex"},
                        {"C:/tools/vx.EXE", "vx"},
                        {"C:\\Users\\me\\bin\\VX.EXE", "VX"},
                        {"C:\\tools/sub\\vx-codex", "vx-codex"},
                        {"dir/", ""},
                        {".exe", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    // Only `text` is set; the other members of Word keep their defaults.
    EXPECT_EQ(programName(Word{.text = c.word}), c.want);
  }
}

}  // namespace
}  // namespace vx::shellwords
