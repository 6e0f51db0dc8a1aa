// The command tree as the completion scripts see it, and what every script generator shares:
// quoting for sh-like shells, the script header and the template filler.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/command.h"

namespace vx::cli::completion {

// One flag word of a command: a flag with a short form gives two entries.
struct CompletionFlag {
  std::string word;  // "--offset" or "-o"
  std::string name;  // long name, for fish
  char shorthand = 0;
  bool takesValue = false;
  bool fileValue = false;            // the value is a local file name
  std::vector<std::string> choices;  // the words the value completes to, if it has a fixed set
  std::string help;                  // first line of the flag's help
};

// A word completion offers, and the first line of its help.
struct Candidate {
  std::string word;
  std::string help;
};

// What can follow one command path: its subcommands, flags and arguments.
struct CompletionPath {
  std::string path;  // "vx read file"
  std::vector<Candidate> subcommands;
  std::vector<CompletionFlag> flags;  // its own flags, then the inherited ones, sorted by name within each
  bool fileArgs = false;              // runnable leaf whose arguments are local file names
  // Words offered for the first argument only: the command names, for `help`.
  std::vector<Candidate> firstArgWords;
  // Words offered for every argument: the fixed set a command's arguments are chosen from.
  std::vector<std::string> argWords;
};

// Every command path of the tree under `root` that completion offers (hidden commands left
// out), parents before children, subcommands by name.
std::vector<CompletionPath> completionTable(const Command& root);

// `name` with every character but ASCII letters, digits and "_" made "_", for function names.
std::string identifier(const std::string& name);
// Single quotes for bash and zsh: a quote inside becomes '\''.
std::string shQuote(const std::string& s);
// The words of `candidates`, in order.
std::vector<std::string> candidateWords(const std::vector<Candidate>& candidates);
// Every flag word of `path` with its help, in table order.
std::vector<Candidate> flagCandidates(const CompletionPath& path);
// The flag words of `path`; only those that take a value, and of those only the ones whose
// value is a file name, when asked.
std::vector<std::string> flagWords(const CompletionPath& path, bool valueOnly, bool fileOnly);
// The flag words of `path` whose values have a fixed set of choices, each with those choices.
std::vector<std::pair<std::string, std::vector<std::string>>> flagChoices(const CompletionPath& path);
// The comment block every script opens with; it ends with a line break.
std::string header(std::string_view shell, const std::string& name);

// How bash or zsh writes the `case` branches of its completion tables. A branch stores the words it
// offers in the script's variables: "__vx_words='file raw'" in bash, "__vx_list=('file' 'raw')" in zsh.
struct BranchStyle {
  std::string prefix;         // the script's helper prefix ("__vx_")
  std::string_view variable;  // the variable of the words offered: "words" or "list"
  bool zsh = false;           // "('vx read')" patterns and array values: "(…)"
  // The value for words with their help (subcommands, flags), for words alone (arguments, a
  // flag's choices) and for a list of flags that take a value.
  std::function<std::string(const std::vector<Candidate>&)> described;
  std::function<std::string(const std::vector<std::string>&)> words;
  std::function<std::string(const std::vector<std::string>&)> flagList;
};

// A marked place in a script template and the text that takes its place. A marker is an
// upper-case word between exclamation marks ("!PREFIX!"). A table marker stands on a line of its own and
// includes that line's break, so a table without rows leaves no empty line behind.
struct Slot {
  std::string_view marker;
  std::string text;
};

// The `case` branches of each table of a bash or zsh script, one per command path that has a row.
struct CaseBranches {
  std::string subcommands, firstArgWords, argWords, flags, valueFlags, choiceFlags, fileArgs;
  // The tables' slots, under the markers both scripts' templates use.
  std::vector<Slot> slots() const;
};
CaseBranches caseBranches(const Command& root, const BranchStyle& style);

// `script` with each marker replaced by its slot's text, in one pass, so text put in is never
// searched for markers again.
std::string fillTemplate(std::string_view script, const std::vector<Slot>& slots);

}  // namespace vx::cli::completion
