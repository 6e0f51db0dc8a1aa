// Running a command line: finding the command, parsing its flags, and calling its steps in order.
#include <fmt/format.h>

#include "cli/command.h"
#include "cli/execute_internal.h"
#include "cli/strconv.h"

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

std::string suggestionsFor(const Command& command, std::string_view word) {
  std::string out;
  for (const Command* c : command.sortedCommands()) {
    if (!c->isAvailable()) continue;
    const std::string name = c->name();
    std::string lowerName = name, lowerWord(word);
    for (char& ch : lowerName) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (char& ch : lowerWord) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (editDistance(word, name) <= 2 || lowerName.starts_with(lowerWord)) out += "\t" + name + "\n";
  }
  return out.empty() ? out : "\n\nDid you mean this?\n" + out;
}

// Applies the flag words in `args` to the flags of `command`; gives the positional arguments
// or the parse error.
std::expected<std::vector<std::string>, std::string> parseFlags(Command& command,
                                                                const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  auto apply = [](Flag& flag, std::string_view value) -> std::optional<std::string> {
    if (auto error = flag.set(value)) {
      const std::string shown =
          flag.shorthand ? fmt::format("-{}, --{}", flag.shorthand, flag.name) : "--" + flag.name;
      return fmt::format("invalid argument {} for {} flag: {}", quote(value), quote(shown), *error);
    }
    flag.changed = true;
    return std::nullopt;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& s = args[i];
    if (s.size() < 2 || s[0] != '-') {
      positional.push_back(s);
      continue;
    }
    if (s == "--") {
      positional.insert(positional.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    }
    if (s[1] == '-') {
      std::string_view name = std::string_view(s).substr(2);
      if (name[0] == '-' || name[0] == '=') return std::unexpected(fmt::format("bad flag syntax: {}", s));
      std::optional<std::string_view> value;
      if (size_t eq = name.find('='); eq != std::string_view::npos) {
        value = name.substr(eq + 1);
        name = name.substr(0, eq);
      }
      Flag* flag = command.lookupFlag(name);
      if (!flag) return std::unexpected(fmt::format("unknown flag: --{}", name));
      if (!value) {
        if (flag->kind == FlagKind::Bool) {
          // A bare boolean is true; the next word is never its value.
          value = "true";
        } else if (i + 1 < args.size()) {
          value = args[++i];
        } else {
          return std::unexpected(fmt::format("flag needs an argument: {}", s));
        }
      }
      if (auto error = apply(*flag, *value)) return std::unexpected(*error);
      continue;
    }
    // One or more short forms: "-y", "-yx", "-o5", "-o=5", "-o 5".
    std::string_view shorts = std::string_view(s).substr(1);
    while (!shorts.empty()) {
      const char c = shorts[0];
      Flag* flag = command.lookupShorthand(c);
      if (!flag)
        return std::unexpected(fmt::format("unknown shorthand flag: {} in -{}", quoteChar(c), shorts));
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
        return std::unexpected(fmt::format("flag needs an argument: {} in -{}", quoteChar(c), shorts));
      }
      if (auto error = apply(*flag, value)) return std::unexpected(*error);
      shorts = rest;
    }
  }
  return positional;
}

Status failWithUsage(const Command& command, Streams& io, const Error& error) {
  io.err.write("Error: " + error.message + "\n");
  io.err.write(command.usageText() + "\n");
  return std::unexpected(error);
}

}  // namespace

Target findTarget(Command& root, const std::vector<std::string>& args) {
  Target target{&root, {}, std::nullopt};
  bool descending = true;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") {
      target.rest.insert(target.rest.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
      break;
    }
    if (a.size() > 1 && a[0] == '-') {
      target.rest.push_back(a);
      if (takesNextArg(*target.command, a) && i + 1 < args.size()) target.rest.push_back(args[++i]);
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
        target.unknownCommand =
            fmt::format("unknown command {} for {}{}", quote(a), quote(target.command->commandPath()),
                        suggestionsFor(*target.command, a));
      }
    }
    target.rest.push_back(a);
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
    io.err.write("Error: " + *target.unknownCommand + "\n");
    io.err.write(fmt::format("Run '{} --help' for usage.\n", command.commandPath()));
    return fail(*target.unknownCommand);
  }

  auto positional = parseFlags(command, target.rest);
  if (!positional) return failWithUsage(command, io, Error{positional.error()});

  const Flag* help = command.lookupFlag("help");
  if (help && help->kind == FlagKind::Bool && *help->boolTarget) {
    io.out.write(command.helpText());
    return {};
  }
  if (&command == &root && !root.version.empty()) {
    const Flag* version = root.lookupFlag("version");
    if (version && version->kind == FlagKind::Bool && *version->boolTarget) {
      const std::string name = root.name();
      io.out.write((name.empty() ? "" : name + " ") + "version " + root.version + "\n");
      return {};
    }
  }
  if (!command.runnable()) {
    io.out.write(command.helpText());
    return {};
  }
  if (command.args) {
    if (auto broken = command.args(command, *positional)) return failWithUsage(command, io, Error{*broken});
  }

  Invocation inv{command, std::move(*positional), io};
  for (Command* c = &command; c; c = c->parent()) {
    if (c->persistentPreRun) {
      if (Status s = c->persistentPreRun(inv); !s) return failWithUsage(command, io, s.error());
      break;
    }
  }
  if (command.preRun) {
    if (Status s = command.preRun(inv); !s) return failWithUsage(command, io, s.error());
  }
  if (Status s = command.run(inv); !s) return failWithUsage(command, io, s.error());
  return {};
}

}  // namespace vx::cli
