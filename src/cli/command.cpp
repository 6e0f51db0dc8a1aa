// Command records: the tree, names and paths, flag lookup and which commands are shown.
#include "cli/command.h"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "text/format.h"

namespace vx::cli {

namespace {

bool byName(const Flag* a, const Flag* b) { return a->name < b->name; }

}  // namespace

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

}  // namespace vx::cli
