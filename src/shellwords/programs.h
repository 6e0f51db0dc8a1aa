// The programs that a shell command line runs, seen through the programs that run another one
// (env, sudo, timeout, xargs, …), through `sh -c` and `eval`, and past the shell's own keywords.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "shellwords/words.h"

namespace vx::shellwords {

// One program run: its words (the program first) and the variables the line sets for it.
struct ProgramRun {
  std::vector<Word> argv;
  std::map<std::string, Word, std::less<>> env;
};

// Every program that `script` runs, in the order met. A line of assignments alone and `export`
// set variables for the rest of the script; `eval` and `sh -c` scripts are read up to a few
// levels deep, a `sh -c` script known only when it runs not at all.
std::vector<ProgramRun> programRuns(std::string_view script);

// The name of the program `word` runs: its last path element, without a Windows ".exe".
std::string programName(const Word& word);

}  // namespace vx::shellwords
