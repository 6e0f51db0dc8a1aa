// Running a command line: finding the command, parsing its flags, and calling its steps in order.
#include <algorithm>
#include <cctype>
#include <optional>

#include <fmt/format.h>

#include "cli/command.h"
#include "text/format.h"
#include "text/strings.h"

namespace vx::cli {

namespace {

// A flag of `command` or of any command below it, for judging words before the command is
// known: `vx --offset 5 read file x` must not take "5" for a command word.
const Flag* findFlagInTree(Command& command, std::string_view name, char shorthand) {
  if (const Flag* f = shorthand ? command.lookupShorthand(shorthand) : command.lookupFlag(name)) return f;
  for (Command* child : command.commands()) {
    if (const Flag* f = findFlagInTree(*child, name, shorthand)) return f;
  }
  return nullptr;
}

// Whether the flag word `word` takes the next argument as its value.
bool takesNextArg(Command& command, std::string_view word) {
  if (word.starts_with("--")) {
    std::string_view name = word.substr(2);
    if (name.find('=') != std::string_view::npos) return false;
    const Flag* f = findFlagInTree(command, name, 0);
    return f && f->kind != FlagKind::Bool;
  }
  // "-abc": booleans may be combined; the first flag that needs a value takes the rest of the
  // word, or the next argument when the word ends with it.
  for (size_t i = 1; i < word.size(); ++i) {
    const Flag* f = findFlagInTree(command, "", word[i]);
    if (!f) return false;
    if (f->kind != FlagKind::Bool) return i + 1 == word.size();
    if (i + 1 < word.size() && word[i + 1] == '=') return false;
  }
  return false;
}

// Case-insensitive (ASCII) edit distance, for command suggestions.
int editDistance(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
  std::vector<int> prev(b.size() + 1), cur(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) prev[j] = static_cast<int>(j);
  for (size_t i = 1; i <= a.size(); ++i) {
    cur[0] = static_cast<int>(i);
    for (size_t j = 1; j <= b.size(); ++j) {
      const int cost = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + cost});
    }
    std::swap(prev, cur);
  }
  return prev[b.size()];
}

// The available subcommands close to `word` (a prefix, or at most two edits away), as the
// "Did you mean this?" block of the unknown-command message; empty when there are none.
std::string suggestionsFor(const Command& command, std::string_view word) {
  const std::string lowerWord = text::toLower(word);
  std::string out;
  for (const Command* c : command.sortedCommands()) {
    if (!c->isAvailable()) continue;
    const std::string name = c->name();
    if (editDistance(word, name) <= 2 || text::toLower(name).starts_with(lowerWord)) {
      out += "\t" + name + "\n";
    }
  }
  return out.empty() ? out : "\n\nDid you mean this?\n" + out;
}

// A short flag letter in single quotes, as messages show it. The letter is one byte of the
// command line and is shown as the code point of that value.
std::string quoteShorthand(char c) { return text::quoteRune(static_cast<unsigned char>(c)); }

// Reads words one flag word at a time into a FlagScan.
class FlagScanner {
 public:
  FlagScanner(Command& command, const std::vector<std::string>& words, Leniency leniency)
      : command_(command), words_(words), leniency_(leniency) {}

  FlagScan scan() {
    for (i_ = 0; i_ < words_.size() && !stopped(); ++i_) {
      const std::string& word = words_[i_];
      if (word == "--") {
        for (++i_; i_ < words_.size(); ++i_) result_.positional.push_back(i_);
        break;
      }
      if (word.size() < 2 || word[0] != '-') {
        result_.positional.push_back(i_);
      } else if (word[1] == '-') {
        scanLong();
      } else {
        scanShorts();
      }
    }
    return std::move(result_);
  }

 private:
  bool stopped() const { return leniency_ == Leniency::Strict && result_.error; }

  void noteError(std::string message) {
    if (!result_.error) result_.error = Error{std::move(message)};
  }

  // The next word as the value of the flag in word i_; moves past it.
  void takeNextWord(FlagUse use, const std::string& missing) {
    if (i_ + 1 < words_.size()) {
      use.word = ++i_;
      result_.flags.push_back(use);
      return;
    }
    noteError(missing);
  }

  // "--name", "--name=value" or "--name value".
  void scanLong() {
    const std::string_view word = words_[i_];
    std::string_view name = word.substr(2);
    if (name[0] == '-' || name[0] == '=') return noteError(fmt::format("bad flag syntax: {}", word));
    const size_t eq = name.find('=');
    if (eq != std::string_view::npos) name = name.substr(0, eq);
    FlagUse use{.flag = command_.lookupFlag(name), .at = i_, .word = i_};
    if (!use.flag) {
      noteError(fmt::format("unknown flag: --{}", name));
      if (stopped()) return;
    }
    if (eq != std::string_view::npos) {
      use.offset = 2 + eq + 1;
    } else if (!use.flag || use.flag->kind == FlagKind::Bool) {
      // A bare boolean is true; the next word is never its value.
      use.implied = true;
    } else {
      return takeNextWord(use, fmt::format("flag needs an argument: {}", word));
    }
    result_.flags.push_back(use);
  }

  // One or more short forms: "-y", "-yx", "-o5", "-o=5" or "-o 5".
  void scanShorts() {
    const std::string_view word = words_[i_];
    for (size_t j = 1; j < word.size(); ++j) {
      const char c = word[j];
      FlagUse use{.flag = command_.lookupShorthand(c), .at = i_, .word = i_};
      if (!use.flag) {
        noteError(fmt::format("unknown shorthand flag: {} in -{}", quoteShorthand(c), word.substr(j)));
        if (stopped()) return;
      }
      if (j + 2 < word.size() && word[j + 1] == '=') {
        use.offset = j + 2;
      } else if (!use.flag || use.flag->kind == FlagKind::Bool) {
        use.implied = true;
        result_.flags.push_back(use);
        continue;
      } else if (j + 1 < word.size()) {
        use.offset = j + 1;
      } else {
        return takeNextWord(
            use, fmt::format("flag needs an argument: {} in -{}", quoteShorthand(c), word.substr(j)));
      }
      result_.flags.push_back(use);
      return;
    }
  }

  Command& command_;
  const std::vector<std::string>& words_;
  Leniency leniency_;
  size_t i_ = 0;
  FlagScan result_;
};

// Applies the flag words in `args` to the flags of `command`; gives the positional arguments
// or the first parse error.
Result<std::vector<std::string>> parseFlags(Command& command, const std::vector<std::string>& args) {
  FlagScan scan = scanFlags(command, args, Leniency::Strict);
  // A value is refused before a later word's syntax is looked at, as the words come.
  for (const FlagUse& use : scan.flags) {
    if (Status applied = applyFlagValue(*use.flag, flagValue(use, args)); !applied)
      return std::unexpected(applied.error());
  }
  if (scan.error) return std::unexpected(*scan.error);
  std::vector<std::string> positional;
  for (size_t i : scan.positional) positional.push_back(args[i]);
  return positional;
}

Status failWithUsage(const Command& command, Streams& io, const Error& error) {
  io.err.write("Error: " + error.message + "\n");
  io.err.write(command.usageText() + "\n");
  return std::unexpected(error);
}

bool boolFlagSet(const Flag* flag) { return flag && flag->kind == FlagKind::Bool && *flag->boolTarget; }

// Prints the help (--help, or a command without a run step) or the version (--version on the
// root) when the command line asks for it instead of a run; says whether it did.
bool printedInsteadOfRun(const Command& root, const Command& command, Streams& io) {
  if (boolFlagSet(command.lookupFlag("help"))) {
    io.out.write(command.helpText());
    return true;
  }
  if (&command == &root && !root.version.empty() && boolFlagSet(root.lookupFlag("version"))) {
    const std::string name = root.name();
    io.out.write((name.empty() ? "" : name + " ") + "version " + root.version + "\n");
    return true;
  }
  if (!command.runnable()) {
    io.out.write(command.helpText());
    return true;
  }
  return false;
}

// The nearest persistent pre-run up the tree, the command's own pre-run, then its run; stops
// at the first error.
Status runSteps(Invocation& inv) {
  for (Command* c = &inv.command; c; c = c->parent()) {
    if (c->persistentPreRun) {
      if (Status s = c->persistentPreRun(inv); !s) return s;
      break;
    }
  }
  if (inv.command.preRun) {
    if (Status s = inv.command.preRun(inv); !s) return s;
  }
  return inv.command.run(inv);
}

}  // namespace

Target findTarget(Command& root, const std::vector<std::string>& args) {
  Target target{&root, {}, std::nullopt};
  bool descending = true;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") {
      for (; i < args.size(); ++i) target.rest.push_back(i);
      break;
    }
    if (a.size() > 1 && a[0] == '-') {
      target.rest.push_back(i);
      if (takesNextArg(*target.command, a) && i + 1 < args.size()) target.rest.push_back(++i);
      continue;
    }
    if (descending) {
      if (Command* child = target.command->findCommand(a)) {
        target.command = child;
        continue;
      }
      descending = false;
      // A group without an argument rule takes no words of its own: this one is a mistyped command.
      if (!target.command->args && !target.command->commands().empty()) {
        target.unknownCommand = Error{fmt::format("unknown command {} for {}{}", text::quote(a),
                                                  text::quote(target.command->commandPath()),
                                                  suggestionsFor(*target.command, a))};
      }
    }
    target.rest.push_back(i);
  }
  return target;
}

Target selectCommand(Command& root, const std::vector<std::string>& args) {
  resetFlags(root);
  Target target = findTarget(root, args);
  // Two commands may bind one variable with different defaults: the chosen command's defaults win.
  for (Flag* f : target.command->applicableFlags()) f->reset();
  return target;
}

std::string_view flagValue(const FlagUse& use, const std::vector<std::string>& words) {
  if (use.implied) return "true";
  return std::string_view(words[use.word]).substr(use.offset);
}

FlagScan scanFlags(Command& command, const std::vector<std::string>& words, Leniency leniency) {
  return FlagScanner(command, words, leniency).scan();
}

Status applyFlagValue(Flag& flag, std::string_view value) {
  if (Status set = flag.set(value); !set) {
    const std::string shown =
        flag.shorthand ? fmt::format("-{}, --{}", flag.shorthand, flag.name) : "--" + flag.name;
    return fail(fmt::format("invalid argument {} for {} flag: {}", text::quote(value), text::quote(shown),
                            set.error().message));
  }
  flag.changed = true;
  return {};
}

Status execute(Command& root, const std::vector<std::string>& args, Streams& io) {
  const Target target = selectCommand(root, args);
  Command& command = *target.command;
  if (target.unknownCommand) {
    io.err.write("Error: " + target.unknownCommand->message + "\n");
    io.err.write(fmt::format("Run '{} --help' for usage.\n", command.commandPath()));
    return std::unexpected(*target.unknownCommand);
  }

  std::vector<std::string> rest;
  for (size_t i : target.rest) rest.push_back(args[i]);
  auto positional = parseFlags(command, rest);
  if (!positional) return failWithUsage(command, io, positional.error());
  if (printedInsteadOfRun(root, command, io)) return {};
  if (command.args) {
    if (Status s = command.args(command, *positional); !s) return failWithUsage(command, io, s.error());
  }
  Invocation inv{command, std::move(*positional), io};
  if (Status s = runSteps(inv); !s) return failWithUsage(command, io, s.error());
  return {};
}

}  // namespace vx::cli
