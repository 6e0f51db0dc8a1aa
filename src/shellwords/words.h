// Reading a shell command line the way sh and bash split it, far enough to tell which programs it
// runs and with which words. Nothing is expanded: a word keeps its expansions ($x, $(…), `…`, ~,
// globs) as written and says that it has them, because their values exist only when it runs.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vx::shellwords {

// A word after quote removal.
struct Word {
  std::string text;      // the characters, expansions left as written
  bool expands = false;  // part of it is known only when the command runs
  bool splits = false;   // an unquoted expansion: it may become no word or several
  size_t plain = 0;      // how many leading bytes were neither quoted nor expanded
  size_t literal = 0;    // how many leading bytes are known before it runs (quoted or not)
  // A process substitution <(…) (its text as written): the index of the one command inside whose
  // output it is, if it holds just one.
  std::optional<size_t> producer = std::nullopt;
  bool process = false;  // it is a process substitution
};

// A leading NAME=value (or NAME+=value) of a simple command.
struct Assignment {
  std::string name;
  Word value;
};

// One simple command: its leading assignments and its words, redirections left out.
struct SimpleCommand {
  std::vector<Assignment> assigns;
  std::vector<Word> words;
  std::optional<Word> input;        // the text of its here-document or here-string
  std::optional<size_t> pipedFrom;  // the command whose output its standard input is (an index)
  bool unread = false;              // stands for text past the reader's limits, left unread
};

// The aliases a script defines. Alias expansion is on in sh (dash), zsh, bash in POSIX mode or
// with expand_aliases, and in the shells that agent hosts start with the user's settings, so an
// alias a line defines is read as in effect for every command word of the line, also before its
// definition: a shell that would not expand it runs no more than is read.
struct Aliases {
  // Each name with the text it stands for; none when that is known only when it runs, or when
  // the line gives the name several texts.
  std::map<std::string, std::optional<std::string>, std::less<>> byName;
  // zsh's global aliases (alias -g), which stand for their text in any word of a command.
  std::set<std::string, std::less<>> global;
  // zsh's suffix aliases (alias -s md=…): a command word ending in ".md" runs the text before it.
  std::map<std::string, std::optional<std::string>, std::less<>> bySuffix;
  bool anyName = false;  // an alias whose name is known only when it runs: any command word may be one
  int expanded = 0;      // the expansions made so far, in every script read with this table

  // The same definitions, however often they were expanded.
  bool operator==(const Aliases& other) const {
    return byName == other.byName && global == other.global && bySuffix == other.bySuffix &&
           anyName == other.anyName;
  }
};

// Whether `text` is a shell variable's name: a letter or "_", then letters, digits and "_".
bool isVariableName(std::string_view text);

// Whether `text` is a reserved word that may stand before a command's first word.
bool isReservedWord(std::string_view text);

// The simple commands of `script`, those inside $(…), `…` and <(…) before the command holding
// them. Here-document bodies are the input of their command, not commands; comments are skipped.
// "$(cat <<'EOF' … EOF)" is read as the text it gives. Never fails on malformed input: an unclosed
// quote or substitution runs to the end of the text, and the text past substitutions nested
// deeper than any real command line is left unread, marked by a command with `unread` set.
// Command words that `aliases` names are read as the text they stand for (one known only when it
// runs is a word known only then), and the aliases the script defines are added to it.
std::vector<SimpleCommand> simpleCommands(std::string_view script, Aliases& aliases);
std::vector<SimpleCommand> simpleCommands(std::string_view script);

}  // namespace vx::shellwords
