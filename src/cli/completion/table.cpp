// The completion table of a command tree, and the helpers the script generators share.
#include "cli/completion/table.h"

#include <cctype>

#include <fmt/format.h>

namespace vx::cli::completion {

namespace {

std::string firstLine(const std::string& s) {
  // Without a line break, find gives npos and substr keeps the whole text. The trim below also
  // takes off what a CRLF ending leaves, so "Read a file.\r\nMore" gives "Read a file.".
  std::string line = s.substr(0, s.find('\n'));
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t')) line.pop_back();
  return line;
}

// The subcommands completion offers: those help lists.
std::vector<const Command*> shownCommands(const Command& command) {
  std::vector<const Command*> shown;
  for (const Command* c : command.sortedCommands()) {
    // The hidden test comes first, so a hidden "help" is dropped too; otherwise "help" is kept
    // even when isAvailable says no.
    if (!c->hidden && (c->isAvailable() || c->name() == "help")) shown.push_back(c);
  }
  return shown;
}

// Whether the argument rule lets `command` take any argument at all. The rule is opaque, so it
// is asked about a few argument counts.
bool takesArguments(const Command& command) {
  if (!command.args) return true;
  std::vector<std::string> probe;
  // The probe grows by one "x" each round: a rule that wants exactly two arguments refuses n = 1
  // and accepts n = 2. Zero is not tried, since accepting no arguments says nothing about taking
  // some.
  for (int n = 1; n <= 4; ++n) {
    probe.emplace_back("x");
    if (command.args(command, probe)) return true;
  }
  return false;
}

std::vector<CompletionFlag> completionFlags(const Command& command) {
  std::vector<const Flag*> flags = command.localFlags();
  for (const Flag* f : command.inheritedFlags()) flags.push_back(f);
  std::vector<CompletionFlag> entries;
  for (const Flag* f : flags) {
    CompletionFlag flag;
    flag.name = f->name;
    flag.shorthand = f->shorthand;
    flag.takesValue = f->kind != FlagKind::Bool;
    // A boolean flag gets neither a file value nor choices, whatever its completion says, so both
    // fields imply takesValue.
    flag.fileValue = flag.takesValue && f->completion == Completion::Files;
    if (flag.takesValue && f->completion == Completion::Choices) flag.choices = f->choices;
    flag.help = firstLine(command.flagHelp(*f));
    // The two entries of a flag differ in this field alone. push_back stores a copy, so changing
    // the word afterwards leaves the long entry as it was: "--offset" first, then "-o".
    flag.word = "--" + f->name;
    entries.push_back(flag);
    if (f->shorthand) {
      flag.word = std::string("-") + f->shorthand;
      entries.push_back(flag);
    }
  }
  return entries;
}

// Adds the entry for `command`, then recurses into the same list it offers as subcommands. Each
// offered subcommand therefore gets an entry of its own, and everything below a hidden command is
// left out with it.
void collect(const Command& command, const std::string& path, std::vector<CompletionPath>& out) {
  CompletionPath entry;
  entry.path = path;
  const std::vector<const Command*> below = shownCommands(command);
  for (const Command* c : below) entry.subcommands.push_back({c->name(), firstLine(c->shortHelp)});
  entry.flags = completionFlags(command);
  // Only a "help" directly under the root is special; one deeper in the tree is handled like any
  // other command.
  const bool isHelp = command.name() == "help" && command.parent() == &command.root();
  if (isHelp) {
    for (const Command* c : shownCommands(command.root()))
      entry.firstArgWords.push_back({c->name(), firstLine(c->shortHelp)});
  }
  // A command with shown subcommands gets no argument completion. The argument rule is called
  // last, only when the cheaper tests have passed.
  const bool takesArgs =
      command.runnable() && entry.subcommands.empty() && !isHelp && takesArguments(command);
  entry.fileArgs = takesArgs && command.argCompletion == Completion::Files;
  if (takesArgs && command.argCompletion == Completion::Choices) entry.argWords = command.argChoices;
  // The entry is moved from here on, so the recursion must use `path` and `below`, not its fields.
  out.push_back(std::move(entry));
  for (const Command* c : below) collect(*c, path + " " + c->name(), out);
}

}  // namespace

std::vector<CompletionPath> completionTable(const Command& root) {
  std::vector<CompletionPath> paths;
  // Paths start with the root's name and are joined by single spaces, such as "vx read file"; the
  // generated scripts look their tables up by these exact strings.
  collect(root, root.name(), paths);
  return paths;
}

std::string identifier(const std::string& name) {
  std::string id;
  // The cast is needed because isalnum is undefined for negative char values. "my-tool" becomes
  // "my_tool".
  for (char c : name) id += std::isalnum(static_cast<unsigned char>(c)) || c == '_' ? c : '_';
  return id;
}

std::string shQuote(const std::string& s) {
  std::string out = "'";
  // The quote is closed, an escaped quote added and a new one opened: it's becomes 'it'\''s'. An
  // empty string gives '', still one shell word.
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::vector<std::string> candidateWords(const std::vector<Candidate>& candidates) {
  std::vector<std::string> words;
  for (const Candidate& c : candidates) words.push_back(c.word);
  return words;
}

std::vector<Candidate> flagCandidates(const CompletionPath& path) {
  std::vector<Candidate> candidates;
  for (const CompletionFlag& f : path.flags) candidates.push_back({f.word, f.help});
  return candidates;
}

std::vector<std::string> flagWords(const CompletionPath& path, bool valueOnly, bool fileOnly) {
  std::vector<std::string> words;
  for (const CompletionFlag& f : path.flags) {
    // With fileOnly the result is a subset of the valueOnly one, because fileValue is set only on
    // flags that take a value.
    if ((valueOnly && !f.takesValue) || (fileOnly && !f.fileValue)) continue;
    words.push_back(f.word);
  }
  return words;
}

std::vector<std::pair<std::string, std::vector<std::string>>> flagChoices(const CompletionPath& path) {
  std::vector<std::pair<std::string, std::vector<std::string>>> choices;
  for (const CompletionFlag& f : path.flags) {
    if (!f.choices.empty()) choices.emplace_back(f.word, f.choices);
  }
  return choices;
}

std::string header(std::string_view shell, const std::string& name) {
  return fmt::format(
      "# {} completion for {}\n#\n# A static table of the commands and flags of {}: completing never runs "
      "the program.\n",
      shell, name, name);
}

CaseBranches caseBranches(const Command& root, const BranchStyle& style) {
  const auto branch = [&](const std::string& path, const std::string& body) {
    return fmt::format("        {}{}) {} ;;\n", style.zsh ? "(" : "", shQuote(path), body);
  };
  const auto assign = [&](std::string_view variable, const std::string& list) {
    return fmt::format("{}{}={}", style.prefix, variable, style.zsh ? fmt::format("({})", list) : list);
  };
  const std::string fileVariable = fmt::format("file_{}", style.variable);
  CaseBranches b;
  for (const CompletionPath& path : completionTable(root)) {
    if (!path.subcommands.empty()) {
      b.subcommands += branch(path.path, assign(style.variable, style.described(path.subcommands)));
    }
    if (!path.firstArgWords.empty()) {
      b.firstArgWords += branch(path.path, assign(style.variable, style.described(path.firstArgWords)));
    }
    if (!path.argWords.empty())
      b.argWords += branch(path.path, assign(style.variable, style.words(path.argWords)));
    b.flags += branch(path.path, assign(style.variable, style.described(flagCandidates(path))));
    if (const std::vector<std::string> values = flagWords(path, true, false); !values.empty()) {
      b.valueFlags +=
          branch(path.path, assign(style.variable, style.flagList(values)) + "; " +
                                assign(fileVariable, style.flagList(flagWords(path, true, true))));
    }
    for (const auto& [flag, choices] : flagChoices(path)) {
      b.choiceFlags += branch(path.path + " " + flag, assign(style.variable, style.words(choices)));
    }
    if (path.fileArgs) b.fileArgs += branch(path.path, "return 0");
  }
  return b;
}

std::vector<Slot> CaseBranches::slots() const {
  return {{"!SUBCOMMANDS!\n", subcommands}, {"!FIRST_ARG_WORDS!\n", firstArgWords},
          {"!ARG_WORDS!\n", argWords},      {"!FLAGS!\n", flags},
          {"!VALUE_FLAGS!\n", valueFlags},  {"!FLAG_CHOICES!\n", choiceFlags},
          {"!FILE_ARGS!\n", fileArgs}};
}

std::string fillTemplate(std::string_view script, const std::vector<Slot>& slots) {
  std::string out;
  out.reserve(script.size());
  while (!script.empty()) {
    const Slot* hit = nullptr;
    if (script.front() == '!') {
      for (const Slot& slot : slots) {
        if (script.starts_with(slot.marker)) {
          hit = &slot;
          break;
        }
      }
    }
    if (hit) {
      out += hit->text;
      script.remove_prefix(hit->marker.size());
    } else {
      out += script.front();
      script.remove_prefix(1);
    }
  }
  return out;
}

}  // namespace vx::cli::completion
