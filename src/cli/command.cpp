// Command records, flags, argument rules and the generated help and usage texts.
#include "cli/command.h"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "cli/strconv.h"
#include "text/format.h"

namespace vx::cli {

namespace {

std::string trimRight(std::string s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  return s;
}

std::string padRight(const std::string& s, size_t width) {
  return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

// Below this width the names in "Available Commands:" are padded anyway, so short names
// still line up with the usual help layout.
constexpr size_t kMinNamePadding = 11;

// A command that only carries text: not runnable, not hidden, and nothing but such commands below it.
bool isHelpTopic(const Command& c) {
  if (c.runnable() || c.hidden) return false;
  return std::all_of(c.commands().begin(), c.commands().end(),
                     [](const Command* sub) { return isHelpTopic(*sub); });
}

bool byName(const Flag* a, const Flag* b) { return a->name < b->name; }

std::string kindName(FlagKind kind) {
  switch (kind) {
    case FlagKind::String:
      return "string";
    case FlagKind::Int:
      return "int";
    case FlagKind::Double:
      return "float";
    case FlagKind::Bool:
      return "";
  }
  return "";
}

bool defaultIsZero(const Flag& f) {
  switch (f.kind) {
    case FlagKind::String:
      return f.defaultText.empty();
    case FlagKind::Bool:
      return f.defaultText == "false";
    case FlagKind::Int:
    case FlagKind::Double:
      return f.defaultText == "0";
  }
  return true;
}

// One aligned line per flag: "  -y, --yes            help" or "      --offset int   help (default 1)".
std::string flagUsages(const Command& command, const std::vector<const Flag*>& flags) {
  struct Line {
    std::string head;
    std::string help;
  };
  std::vector<Line> lines;
  size_t width = 0;
  for (const Flag* f : flags) {
    FlagUsage usage = flagUsage(command, *f);
    Line line;
    line.head = usage.shorthand ? fmt::format("  -{}, --{}", usage.shorthand, usage.name)
                                : fmt::format("      --{}", usage.name);
    if (!usage.valueName.empty()) line.head += " " + usage.valueName;
    line.help = std::move(usage.help);
    width = std::max(width, line.head.size());
    lines.push_back(std::move(line));
  }
  std::string out;
  for (const Line& line : lines) {
    // Continuation lines of a multi-line help start under the first line's text.
    std::string help = line.help;
    for (size_t at = 0; (at = help.find('\n', at)) != std::string::npos; at += width + 4) {
      help.insert(at + 1, std::string(width + 3, ' '));
    }
    out += padRight(line.head, width) + "   " + help + "\n";
  }
  return out;
}

// Stores a parsed flag value into its bound storage, or hands the parse error on.
template <typename T>
Status store(Result<T> parsed, T* target) {
  if (!parsed) return std::unexpected(parsed.error());
  *target = *parsed;
  return {};
}

}  // namespace

// ---- Flags ----

Status Flag::set(std::string_view value) {
  switch (kind) {
    case FlagKind::String:
      *stringTarget = std::string(value);
      return {};
    case FlagKind::Int:
      return store(parseInt(value), intTarget);
    case FlagKind::Bool:
      return store(parseBool(value), boolTarget);
    case FlagKind::Double:
      return store(parseFloat(value), doubleTarget);
  }
  return {};
}

void Flag::reset() {
  (void)set(defaultText);
  changed = false;
}

Flag& Flag::completeWith(std::vector<std::string> words) {
  completion = Completion::Choices;
  choices = std::move(words);
  return *this;
}

Flag& FlagSet::add(std::unique_ptr<Flag> flag) {
  flags_.push_back(std::move(flag));
  Flag& f = *flags_.back();
  f.reset();
  return f;
}

Flag& FlagSet::addString(std::string name, std::string* target, std::string def, std::string help,
                         char shorthand) {
  auto f = std::make_unique<Flag>();
  f->name = std::move(name), f->shorthand = shorthand, f->kind = FlagKind::String, f->help = std::move(help);
  f->stringTarget = target ? target : &f->ownString;
  f->defaultText = std::move(def);
  return add(std::move(f));
}

Flag& FlagSet::addInt(std::string name, int64_t* target, int64_t def, std::string help, char shorthand) {
  auto f = std::make_unique<Flag>();
  f->name = std::move(name), f->shorthand = shorthand, f->kind = FlagKind::Int, f->help = std::move(help);
  f->intTarget = target ? target : &f->ownInt;
  f->defaultText = std::to_string(def);
  return add(std::move(f));
}

Flag& FlagSet::addBool(std::string name, bool* target, bool def, std::string help, char shorthand) {
  auto f = std::make_unique<Flag>();
  f->name = std::move(name), f->shorthand = shorthand, f->kind = FlagKind::Bool, f->help = std::move(help);
  f->boolTarget = target ? target : &f->ownBool;
  f->defaultText = def ? "true" : "false";
  return add(std::move(f));
}

Flag& FlagSet::addDouble(std::string name, double* target, double def, std::string help, char shorthand) {
  auto f = std::make_unique<Flag>();
  f->name = std::move(name), f->shorthand = shorthand, f->kind = FlagKind::Double, f->help = std::move(help);
  f->doubleTarget = target ? target : &f->ownDouble;
  f->defaultText = text::formatDouble(def);
  return add(std::move(f));
}

Flag* FlagSet::find(std::string_view name) {
  return const_cast<Flag*>(static_cast<const FlagSet*>(this)->find(name));
}

const Flag* FlagSet::find(std::string_view name) const {
  for (const auto& f : flags_) {
    if (f->name == name) return f.get();
  }
  return nullptr;
}

Flag* FlagSet::findShorthand(char c) {
  return const_cast<Flag*>(static_cast<const FlagSet*>(this)->findShorthand(c));
}

const Flag* FlagSet::findShorthand(char c) const {
  if (c == 0) return nullptr;
  for (const auto& f : flags_) {
    if (f->shorthand == c) return f.get();
  }
  return nullptr;
}

FlagUsage flagUsage(const Command& command, const Flag& flag) {
  FlagUsage usage{flag.shorthand, flag.name, kindName(flag.kind), command.flagHelp(flag)};
  // A name in back quotes inside the help names the value ("--file `path`").
  if (size_t open = usage.help.find('`'); open != std::string::npos) {
    if (size_t close = usage.help.find('`', open + 1); close != std::string::npos) {
      usage.valueName = usage.help.substr(open + 1, close - open - 1);
      usage.help = usage.help.substr(0, open) + usage.valueName + usage.help.substr(close + 1);
    }
  }
  if (!defaultIsZero(flag)) {
    usage.help += flag.kind == FlagKind::String ? fmt::format(" (default {})", text::quote(flag.defaultText))
                                                : fmt::format(" (default {})", flag.defaultText);
  }
  return usage;
}

// ---- Argument rules ----

ArgRule exactArgs(int n) {
  return [n](const Command&, const std::vector<std::string>& args) -> Status {
    if (static_cast<int>(args.size()) == n) return {};
    return fail(fmt::format("accepts {} arg(s), received {}", n, args.size()));
  };
}

ArgRule minimumArgs(int n) {
  return [n](const Command&, const std::vector<std::string>& args) -> Status {
    if (static_cast<int>(args.size()) >= n) return {};
    return fail(fmt::format("requires at least {} arg(s), only received {}", n, args.size()));
  };
}

ArgRule rangeArgs(int min, int max) {
  return [min, max](const Command&, const std::vector<std::string>& args) -> Status {
    const int n = static_cast<int>(args.size());
    if (n >= min && n <= max) return {};
    return fail(fmt::format("accepts between {} and {} arg(s), received {}", min, max, n));
  };
}

ArgRule noArgs() {
  return [](const Command& command, const std::vector<std::string>& args) -> Status {
    if (args.empty()) return {};
    return fail(
        fmt::format("unknown command {} for {}", text::quote(args[0]), text::quote(command.commandPath())));
  };
}

ArgRule arbitraryArgs() {
  return [](const Command&, const std::vector<std::string>&) -> Status { return {}; };
}

// ---- Commands ----

Command::Command() {
  helpFlag_.name = "help";
  helpFlag_.kind = FlagKind::Bool;
  helpFlag_.boolTarget = &helpFlag_.ownBool;
  helpFlag_.defaultText = "false";
  versionFlag_.name = "version";
  versionFlag_.kind = FlagKind::Bool;
  versionFlag_.boolTarget = &versionFlag_.ownBool;
  versionFlag_.defaultText = "false";
}

Command::~Command() = default;

std::string Command::name() const { return use.substr(0, use.find(' ')); }

std::string Command::commandPath() const { return parent_ ? parent_->commandPath() + " " + name() : name(); }

std::string Command::useLine() const {
  std::string line = parent_ ? parent_->commandPath() + " " + use : use;
  // Every command has at least its help flag.
  if (!disableFlagsInUseLine && line.find("[flags]") == std::string::npos) line += " [flags]";
  return line;
}

void Command::addCommand(Command& child) {
  child.parent_ = this;
  children_.push_back(&child);
}

Command& Command::addOwnedCommand(std::unique_ptr<Command> child) {
  Command& ref = *child;
  owned_.push_back(std::move(child));
  addCommand(ref);
  return ref;
}

std::vector<Command*> Command::sortedCommands() const {
  std::vector<Command*> sorted = children_;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Command* a, const Command* b) { return a->name() < b->name(); });
  return sorted;
}

Command* Command::findCommand(std::string_view name) const {
  for (Command* c : children_) {
    if (c->name() == name) return c;
  }
  return nullptr;
}

const Command& Command::root() const { return parent_ ? parent_->root() : *this; }

bool Command::isAvailable() const {
  if (hidden || isHelpCommand_) return false;
  return runnable() || hasAvailableSubCommands();
}

bool Command::hasAvailableSubCommands() const {
  return std::any_of(children_.begin(), children_.end(), [](const Command* c) { return c->isAvailable(); });
}

bool Command::versionFlagActive() const {
  return parent_ == nullptr && !version.empty() && !local_.find("version") && !persistent_.find("version");
}

void Command::refreshBuiltinFlags() const {
  // The built-in flags take their usual short forms only when the command has not claimed them.
  auto claimed = [this](char c) { return local_.findShorthand(c) || persistent_.findShorthand(c); };
  helpFlag_.shorthand = claimed('h') ? 0 : 'h';
  versionFlag_.shorthand = claimed('v') ? 0 : 'v';
}

std::vector<const Flag*> Command::ownFlags() const {
  refreshBuiltinFlags();
  std::vector<const Flag*> own;
  std::set<std::string_view> names;
  auto take = [&](const Flag* f) {
    if (names.insert(f->name).second) own.push_back(f);
  };
  for (const auto& f : local_.all()) take(f.get());
  for (const auto& f : persistent_.all()) take(f.get());
  take(&helpFlag_);
  if (versionFlagActive()) take(&versionFlag_);
  return own;
}

std::vector<const Flag*> Command::inheritedUnsorted() const {
  std::vector<const Flag*> inherited;
  std::set<std::string_view> names;
  for (const Flag* f : ownFlags()) names.insert(f->name);
  for (const Command* p = parent_; p; p = p->parent_) {
    for (const auto& f : p->persistent_.all()) {
      if (names.insert(f->name).second) inherited.push_back(f.get());
    }
  }
  return inherited;
}

std::vector<const Flag*> Command::localFlags() const {
  std::vector<const Flag*> flags = ownFlags();
  std::stable_sort(flags.begin(), flags.end(), byName);
  return flags;
}

std::vector<const Flag*> Command::inheritedFlags() const {
  std::vector<const Flag*> flags = inheritedUnsorted();
  std::stable_sort(flags.begin(), flags.end(), byName);
  return flags;
}

const Flag* Command::lookupFlag(std::string_view name) const {
  for (const Flag* f : ownFlags()) {
    if (f->name == name) return f;
  }
  for (const Flag* f : inheritedUnsorted()) {
    if (f->name == name) return f;
  }
  return nullptr;
}

Flag* Command::lookupFlag(std::string_view name) {
  return const_cast<Flag*>(static_cast<const Command*>(this)->lookupFlag(name));
}

Flag* Command::lookupShorthand(char c) {
  if (c == 0) return nullptr;
  for (const Flag* f : ownFlags()) {
    if (f->shorthand == c) return const_cast<Flag*>(f);
  }
  for (const Flag* f : inheritedUnsorted()) {
    if (f->shorthand == c) return const_cast<Flag*>(f);
  }
  return nullptr;
}

std::string Command::flagHelp(const Flag& flag) const {
  if (&flag == &helpFlag_) return "help for " + name();
  if (&flag == &versionFlag_) return "version for " + name();
  return flag.help;
}

bool Command::flagChanged(std::string_view name) const {
  const Flag* f = lookupFlag(name);
  return f && f->changed;
}

void resetFlags(Command& command) {
  for (const auto& f : command.local_.all()) f->reset();
  for (const auto& f : command.persistent_.all()) f->reset();
  command.helpFlag_.reset();
  command.versionFlag_.reset();
  for (Command* child : command.children_) resetFlags(*child);
}

// ---- Help ----

std::string Command::usageText() const {
  const bool subcommands = hasAvailableSubCommands();
  std::string s = "Usage:";
  if (runnable()) s += "\n  " + useLine();
  if (subcommands) s += "\n  " + commandPath() + " [command]";
  if (subcommands) {
    // Only the listed commands set the column's width: a hidden one leaves help as it was.
    std::vector<const Command*> listed;
    for (const Command* c : sortedCommands()) {
      if (c->isAvailable() || c->isHelpCommand_) listed.push_back(c);
    }
    size_t width = kMinNamePadding;
    for (const Command* c : listed) width = std::max(width, c->name().size());
    s += "\n\nAvailable Commands:";
    for (const Command* c : listed) s += "\n  " + padRight(c->name(), width) + " " + c->shortHelp;
  }
  if (std::vector<const Flag*> local = localFlags(); !local.empty()) {
    s += "\n\nFlags:\n" + trimRight(flagUsages(*this, local));
  }
  if (std::vector<const Flag*> inherited = inheritedFlags(); !inherited.empty()) {
    s += "\n\nGlobal Flags:\n" + trimRight(flagUsages(*this, inherited));
  }
  std::vector<const Command*> topics;
  for (const Command* c : sortedCommands()) {
    if (isHelpTopic(*c)) topics.push_back(c);
  }
  if (!topics.empty()) {
    size_t width = kMinNamePadding;
    for (const Command* c : topics) width = std::max(width, c->commandPath().size());
    s += "\n\nAdditional help topics:";
    for (const Command* c : topics) s += "\n  " + padRight(c->commandPath(), width) + " " + c->shortHelp;
  }
  if (subcommands)
    s += "\n\nUse \"" + commandPath() + " [command] --help\" for more information about a command.";
  return s + "\n";
}

std::string Command::description() const {
  std::string text = dynamicLongHelp_ ? dynamicLongHelp_(*this) : longHelp;
  return trimRight(text.empty() ? shortHelp : text);
}

std::string Command::helpText() const {
  std::string s;
  if (std::string text = description(); !text.empty()) s += text + "\n\n";
  if (runnable() || !children_.empty()) s += usageText();
  return s;
}

}  // namespace vx::cli
