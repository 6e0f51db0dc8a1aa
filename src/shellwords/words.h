// Reading a shell command line the way sh and bash split it, far enough to tell which programs it
// runs and with which words. Nothing is expanded: a word keeps its expansions ($x, $(…), `…`, ~,
// globs) as written and says that it has them, because their values exist only when it runs.
#pragma once

#include <cstddef>
#include <optional>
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

// Whether `text` is a shell variable's name: a letter or "_", then letters, digits and "_".
bool isVariableName(std::string_view text);

// The simple commands of `script`, those inside $(…), `…` and <(…) before the command holding
// them. Here-document bodies are the input of their command, not commands; comments are skipped.
// "$(cat <<'EOF' … EOF)" is read as the text it gives. Never fails on malformed input: an unclosed
// quote or substitution runs to the end of the text, and the text past substitutions nested
// deeper than any real command line is left unread, marked by a command with `unread` set.
std::vector<SimpleCommand> simpleCommands(std::string_view script);

}  // namespace vx::shellwords
