// The programs that a shell command line runs, seen through the programs that run another one
// (env, sudo, timeout, xargs, find -exec, …), through `sh -c`, `eval` and scripts fed to a shell,
// and past the shell's own keywords.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "shellwords/words.h"

namespace vx::shellwords {

// One program run: its words (the program first) and the variables the line sets for it. A run
// the reader cannot see into has no words and says why in `unseen`.
struct ProgramRun {
  std::vector<Word> argv;
  std::map<std::string, Word, std::less<>> env;
  std::string unseen;  // what runs there unread: "a script known only when it runs", …
};

// Every program that `script` runs, in the order met. A line of assignments alone and `export`
// set variables for the rest of the script. Scripts that `eval`, `sh -c`, `env -S`, `script -c`
// and the like run, and scripts fed to a shell by a here-document, a here-string or a pipe from
// echo, printf or cat, are read too, up to a depth no real line reaches; a program whose later
// words may be a command it runs (an unknown launcher) is read as running them. What cannot be
// read (a script known only when it runs, piped from another program, or past the reader's
// limits) is a run with `unseen` set.
std::vector<ProgramRun> programRuns(std::string_view script);

// The name of the program `word` runs: its last path element (after "/" or "\\"), without a
// Windows ".exe" in any letter case.
std::string programName(const Word& word);

}  // namespace vx::shellwords
