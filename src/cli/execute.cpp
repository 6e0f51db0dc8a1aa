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

// Sets `flag` from `value` and marks it given; the error names the value and the flag.
Status applyValue(Flag& flag, std::string_view value) {
  if (Status set = flag.set(value); !set) {
    const std::string shown =
        flag.shorthand ? fmt::format("-{}, --{}", flag.shorthand, flag.name) : "--" + flag.name;
    return fail(fmt::format("invalid argument {} for {} flag: {}", text::quote(value), text::quote(shown),
                            set.error().message));
  }
  flag.changed = true;
  return {};
}

// Applies the long flag word args[i]: "--name", "--name=value", or "--name value", which moves
// `i` past the value.
Status parseLongFlag(Command& command, const std::vector<std::string>& args, size_t& i) {
  const std::string& word = args[i];
  std::string_view name = std::string_view(word).substr(2);
  if (name[0] == '-' || name[0] == '=') return fail(fmt::format("bad flag syntax: {}", word));
  std::optional<std::string_view> value;
  if (size_t eq = name.find('='); eq != std::string_view::npos) {
    value = name.substr(eq + 1);
    name = name.substr(0, eq);
  }
  Flag* flag = command.lookupFlag(name);
  if (!flag) return fail(fmt::format("unknown flag: --{}", name));
  if (!value) {
    if (flag->kind == FlagKind::Bool) {
      // A bare boolean is true; the next word is never its value.
      value = "true";
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      return fail(fmt::format("flag needs an argument: {}", word));
    }
  }
  return applyValue(*flag, *value);
}

// Applies the short flag word args[i], one or more short forms: "-y", "-yx", "-o5", "-o=5", or
// "-o 5", which moves `i` past the value.
Status parseShortFlags(Command& command, const std::vector<std::string>& args, size_t& i) {
  std::string_view shorts = std::string_view(args[i]).substr(1);
  while (!shorts.empty()) {
    const char c = shorts[0];
    Flag* flag = command.lookupShorthand(c);
    if (!flag) return fail(fmt::format("unknown shorthand flag: {} in -{}", quoteShorthand(c), shorts));
    std::string_view value;
    std::string_view rest = shorts.substr(1);
    if (shorts.size() > 2 && shorts[1] == '=') {
      value = shorts.substr(2);
      rest = {};
    } else if (flag->kind == FlagKind::Bool) {
      value = "true";
    } else if (shorts.size() > 1) {
      value = shorts.substr(1);
      rest = {};
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      return fail(fmt::format("flag needs an argument: {} in -{}", quoteShorthand(c), shorts));
    }
    if (Status applied = applyValue(*flag, value); !applied) return applied;
    shorts = rest;
  }
  return {};
}

// Applies the flag words in `args` to the flags of `command`; gives the positional arguments
// or the first parse error. Everything after "--" is positional.
Result<std::vector<std::string>> parseFlags(Command& command, const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word.size() < 2 || word[0] != '-') {
      positional.push_back(word);
      continue;
    }
    if (word == "--") {
      positional.insert(positional.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    }
    Status parsed = word[1] == '-' ? parseLongFlag(command, args, i) : parseShortFlags(command, args, i);
    if (!parsed) return std::unexpected(parsed.error());
  }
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

Status execute(Command& root, const std::vector<std::string>& args, Streams& io) {
  resetFlags(root);
  const Target target = findTarget(root, args);
  Command& command = *target.command;
  // Two commands may bind one variable with different defaults: the chosen command's defaults win.
  for (const Flag* f : command.localFlags()) const_cast<Flag*>(f)->reset();
  for (const Flag* f : command.inheritedFlags()) const_cast<Flag*>(f)->reset();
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
