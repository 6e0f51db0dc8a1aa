// Command records: the tree, names and paths, flag lookup and which commands are shown.
#include "cli/command.h"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "text/format.h"

namespace vx::cli {

namespace {

// Answers questions about a command from its place in a tree: paths and the root by climbing
// parent_, visibility and resets by descending children_. Flag queries rest on two lists:
// ownFlags(), which first recomputes the letters of the built-in flags, and inheritedUnsorted(),
// which adds what the ancestors pass down. The sorted lists and the lookups are built from those
// two, so which flag hides another is decided there.
bool byName(const Flag* a, const Flag* b) { return a->name < b->name; }

}  // namespace

// The built-in flags point at storage inside this very object, so a Command has to stay at one
// address; after a move boolTarget would still point at the old place.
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
  // The reference is taken first because the move empties `child`; the heap object itself stays
  // where it is.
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
  // Hiding a command also hides its subcommands from this test; a group with no run step vanishes
  // when none of its subcommands is available.
  if (hidden || isHelpCommand_) return false;
  return runnable() || hasAvailableSubCommands();
}

bool Command::hasAvailableSubCommands() const {
  return std::any_of(children_.begin(), children_.end(), [](const Command* c) { return c->isAvailable(); });
}

bool Command::versionFlagActive() const {
  return parent_ == nullptr && !version.empty() && !local_.find("version") && !persistent_.find("version");
}

// Runs at every query because flags may be added after construction. Only this command's own sets
// can claim a letter: an ancestor's persistent -h leaves the built-in -h in place, and lookups
// meet that one first.
void Command::refreshBuiltinFlags() const {
  // The built-in flags take their usual short forms only when the command has not claimed them.
  auto claimed = [this](char c) { return local_.findShorthand(c) || persistent_.findShorthand(c); };
  helpFlag_.shorthand = claimed('h') ? 0 : 'h';
  versionFlag_.shorthand = claimed('v') ? 0 : 'v';
}

std::vector<Flag*> Command::ownFlags() const {
  refreshBuiltinFlags();
  std::vector<Flag*> own;
  std::set<std::string_view> names;
  auto take = [&](Flag* f) {
    // The first flag of a name wins, so a command's own "help" flag replaces the built-in one.
    if (names.insert(f->name).second) own.push_back(f);
  };
  for (const auto& f : local_.all()) take(f.get());
  for (const auto& f : persistent_.all()) take(f.get());
  take(&helpFlag_);
  if (versionFlagActive()) take(&versionFlag_);
  return own;
}

std::vector<Flag*> Command::inheritedUnsorted() const {
  std::vector<Flag*> inherited;
  std::set<std::string_view> names;
  // The set starts with this command's names and the walk goes outwards, so a nearer flag hides a
  // farther one of the same name.
  for (const Flag* f : ownFlags()) names.insert(f->name);
  for (const Command* p = parent_; p; p = p->parent_) {
    for (const auto& f : p->persistent_.all()) {
      if (names.insert(f->name).second) inherited.push_back(f.get());
    }
  }
  return inherited;
}

std::vector<const Flag*> Command::localFlags() const {
  std::vector<Flag*> flags = ownFlags();
  std::stable_sort(flags.begin(), flags.end(), byName);
  return {flags.begin(), flags.end()};
}

std::vector<const Flag*> Command::inheritedFlags() const {
  std::vector<Flag*> flags = inheritedUnsorted();
  std::stable_sort(flags.begin(), flags.end(), byName);
  return {flags.begin(), flags.end()};
}

std::vector<Flag*> Command::applicableFlags() {
  std::vector<Flag*> own = ownFlags(), inherited = inheritedUnsorted();
  std::stable_sort(own.begin(), own.end(), byName);
  std::stable_sort(inherited.begin(), inherited.end(), byName);
  own.insert(own.end(), inherited.begin(), inherited.end());
  return own;
}

Flag* Command::firstApplicable(const std::function<bool(const Flag&)>& matches) const {
  for (Flag* f : ownFlags()) {
    if (matches(*f)) return f;
  }
  for (Flag* f : inheritedUnsorted()) {
    if (matches(*f)) return f;
  }
  return nullptr;
}

Flag* Command::lookupFlag(std::string_view name) {
  return firstApplicable([name](const Flag& f) { return f.name == name; });
}

const Flag* Command::lookupFlag(std::string_view name) const {
  return firstApplicable([name](const Flag& f) { return f.name == name; });
}

Flag* Command::lookupShorthand(char c) {
  // Flags without a short form store 0, so a search for 0 would match the first of them.
  return c == 0 ? nullptr : firstApplicable([c](const Flag& f) { return f.shorthand == c; });
}

std::string Command::flagHelp(const Flag& flag) const {
  // Compared by address, so a command's own flag named "help" keeps its own text.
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
  // Children come after their parent, so when two flags bind one variable, the one visited last
  // leaves its default there.
  for (Command* child : command.children_) resetFlags(*child);
}

}  // namespace vx::cli
