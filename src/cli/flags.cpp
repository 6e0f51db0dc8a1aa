// Flags: parsing a value into its bound storage, and the sets of flags a command defines.
#include "cli/command.h"

#include <memory>

#include "cli/strconv.h"
#include "text/format.h"

namespace vx::cli {

namespace {

// Stores a parsed flag value into its bound storage, or hands the parse error on.
template <typename T>
Status store(Result<T> parsed, T* target) {
  // A failed parse leaves the target as it was, so the bound variable keeps its earlier value.
  if (!parsed) return std::unexpected(parsed.error());
  *target = *parsed;
  return {};
}

}  // namespace

// Writes through the pointer that belongs to `kind`, which the add functions set. Text is stored
// as it stands and cannot fail; the other kinds can. `changed` is left alone here.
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

// Replays the default through set(), so `defaultText` has to be a spelling that the parser for
// `kind` accepts: the result is dropped, and a rejected text would leave the old value in place.
void Flag::reset() {
  (void)set(defaultText);
  changed = false;
}

Flag& Flag::completeWith(std::vector<std::string> words) {
  completion = Completion::Choices;
  choices = std::move(words);
  return *this;
}

// Resetting at once writes the default into the caller's variable, over whatever it held. The
// returned reference points at the heap object, so it outlives later growth of the set.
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
  // Without a target the value lives in the flag itself. The flag is already on the heap, so this
  // pointer survives the move into the set.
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
  // Help compares with this exact "false" to leave out the default.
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

// Searches in the order of adding, so of two flags with one name the earlier wins.
Flag* FlagSet::first(const std::function<bool(const Flag&)>& matches) const {
  for (const auto& f : flags_) {
    if (matches(*f)) return f.get();
  }
  return nullptr;
}

Flag* FlagSet::find(std::string_view name) {
  return first([name](const Flag& f) { return f.name == name; });
}

const Flag* FlagSet::find(std::string_view name) const {
  return first([name](const Flag& f) { return f.name == name; });
}

Flag* FlagSet::findShorthand(char c) {
  // 0 marks a flag without a shorthand; searching for it would return the first such flag.
  return c == 0 ? nullptr : first([c](const Flag& f) { return f.shorthand == c; });
}

const Flag* FlagSet::findShorthand(char c) const {
  return c == 0 ? nullptr : first([c](const Flag& f) { return f.shorthand == c; });
}

}  // namespace vx::cli
