// Reading a shell command line the way sh and bash split it, far enough to tell which programs it
// runs and with which words. Nothing is expanded: a word keeps its expansions ($x, $(…), `…`, ~,
// globs) as written and says that it has them, because their values exist only when it runs.
#pragma once

#include <cstddef>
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
};

// Whether `text` is a shell variable's name: a letter or "_", then letters, digits and "_".
bool isVariableName(std::string_view text);

// The simple commands of `script`, those inside $(…), `…` and <(…) before the command holding
// them. Here-document bodies and comments are skipped. Never fails on malformed input: an
// unclosed quote or substitution runs to the end of the text, and the text past substitutions
// nested deeper than any real command line is left unread.
std::vector<SimpleCommand> simpleCommands(std::string_view script);

}  // namespace vx::shellwords
