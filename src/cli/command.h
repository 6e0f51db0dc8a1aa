// A small command-line parser: a tree of commands with typed flags, argument rules, pre-run
// and run steps, generated help and shell completion. Knows nothing of vx.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/writer.h"

namespace vx::cli {

class Command;

// What a step sees: the command that runs, its positional arguments and the streams.
struct Invocation {
  Command& command;
  std::vector<std::string> args;
  Streams& io;
};

using Step = std::function<Status(Invocation&)>;

// Checks the positional arguments; an error message means the rule is broken.
using ArgRule = std::function<std::optional<std::string>(const Command&, const std::vector<std::string>&)>;

ArgRule exactArgs(int n);             // "accepts %d arg(s), received %d"
ArgRule minimumArgs(int n);           // "requires at least %d arg(s), only received %d"
ArgRule maximumArgs(int n);           // "accepts at most %d arg(s), received %d"
ArgRule rangeArgs(int min, int max);  // "accepts between %d and %d arg(s), received %d"
ArgRule noArgs();                     // "unknown command %q for %q" (first argument, command path)
ArgRule arbitraryArgs();              // anything goes

enum class FlagKind { String, Int, Bool, Double };

struct Flag {
  std::string name;
  char shorthand = 0;
  FlagKind kind = FlagKind::String;
  std::string help;
  // Bound storage; exactly one is set, matching `kind`. A flag added with a null target is
  // bound to the matching `own...` member below.
  std::string* stringTarget = nullptr;
  int64_t* intTarget = nullptr;
  bool* boolTarget = nullptr;
  double* doubleTarget = nullptr;
  std::string defaultText;  // the default in text form, restored before every parse
  bool changed = false;     // given on the command line in the current parse

  std::string ownString;
  int64_t ownInt = 0;
  bool ownBool = false;
  double ownDouble = 0;

  // Parses `value` into the bound storage (without touching `changed`). The error is the
  // parser's cause, e.g. `strconv.ParseInt: parsing "x": invalid syntax`.
  std::optional<std::string> set(std::string_view value);
  // Puts the default back into the bound storage and clears `changed`.
  void reset();
};

class FlagSet {
 public:
  // Each adder stores `def` into `target` at once, so the bound variable holds its default
  // even before the first parse. A null `target` binds the flag to storage of its own.
  Flag& addString(std::string name, std::string* target, std::string def, std::string help,
                  char shorthand = 0);
  Flag& addInt(std::string name, int64_t* target, int64_t def, std::string help, char shorthand = 0);
  Flag& addBool(std::string name, bool* target, bool def, std::string help, char shorthand = 0);
  Flag& addDouble(std::string name, double* target, double def, std::string help, char shorthand = 0);

  Flag* find(std::string_view name);
  const Flag* find(std::string_view name) const;
  Flag* findShorthand(char c);
  const Flag* findShorthand(char c) const;
  const std::vector<std::unique_ptr<Flag>>& all() const { return flags_; }

 private:
  Flag& add(std::unique_ptr<Flag> flag);
  std::vector<std::unique_ptr<Flag>> flags_;
};

class Command {
 public:
  Command();
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;
  ~Command();

  std::string use;  // usage line: the first word is the command's name
  std::string shortHelp;
  std::string longHelp;
  std::string version;  // on the root only: enables --version / -v
  bool hidden = false;
  bool disableFlagsInUseLine = false;  // leave " [flags]" off the usage line
  ArgRule args;           // unset: any arguments (but unknown subcommand words under a group are errors)
  Step persistentPreRun;  // inherited: only the nearest one up the tree runs
  Step preRun;
  Step run;  // unset: the command prints its help

  std::string name() const;
  // Names from the root down, joined by spaces ("vx read file").
  std::string commandPath() const;
  // The parent's path followed by `use`, plus " [flags]" ("vx read file <path> [flags]").
  std::string useLine() const;
  // "Usage:" block with subcommands and flags, as printed after parse errors.
  std::string usageText() const;
  // The long (or short) help followed by the usage block, as printed by --help.
  std::string helpText() const;

  // Adds `child` (not owned; it must outlive this command) below this command.
  void addCommand(Command& child);
  // Adds `child` below this command and keeps it alive as long as this command.
  Command& addOwnedCommand(std::unique_ptr<Command> child);
  const std::vector<Command*>& commands() const { return children_; }
  // The subcommands sorted by name, as help and completion list them.
  std::vector<Command*> sortedCommands() const;
  Command* findCommand(std::string_view name) const;
  Command* parent() const { return parent_; }
  const Command& root() const;

  bool runnable() const { return static_cast<bool>(run); }
  // Shown in help, suggestions and completion: not hidden, not the help command, and either
  // runnable or holding such subcommands.
  bool isAvailable() const;
  bool hasAvailableSubCommands() const;

  FlagSet& flags() { return local_; }
  FlagSet& persistentFlags() { return persistent_; }
  const FlagSet& flags() const { return local_; }
  const FlagSet& persistentFlags() const { return persistent_; }

  // The flags this command parses, as help lists them under "Flags:": its own flags, its own
  // persistent flags, -h/--help and (on a root with a version) -v/--version. Sorted by name.
  std::vector<const Flag*> localFlags() const;
  // Persistent flags of the ancestors, nearest first, minus the names this command defines
  // itself ("Global Flags:"). Sorted by name.
  std::vector<const Flag*> inheritedFlags() const;
  // The flag named `name` that applies to this command: its own first, then inherited.
  Flag* lookupFlag(std::string_view name);
  const Flag* lookupFlag(std::string_view name) const;
  Flag* lookupShorthand(char c);
  // The help text shown for `flag` ("help for read" for the built-in help flag).
  std::string flagHelp(const Flag& flag) const;

  // True when the flag named `name` (local, or inherited persistent) was given on the command line.
  bool flagChanged(std::string_view name) const;

 private:
  friend void addDefaultCommands(Command& root);

  friend void resetFlags(Command& command);

  // This command's own flags, built-in ones included, in definition order.
  std::vector<const Flag*> ownFlags() const;
  std::vector<const Flag*> inheritedUnsorted() const;
  bool versionFlagActive() const;
  void refreshBuiltinFlags() const;

  Command* parent_ = nullptr;
  std::vector<Command*> children_;
  std::vector<std::unique_ptr<Command>> owned_;
  FlagSet local_;
  FlagSet persistent_;
  // Built-in flags; their short forms follow what the command's own flags leave free.
  mutable Flag helpFlag_;
  mutable Flag versionFlag_;
  bool isHelpCommand_ = false;
  // Help text that names the root, computed when shown because the root's name is set late.
  std::function<std::string(const Command&)> dynamicLongHelp_;
};

// Puts every flag of `command` and its subtree back to its default and clears `changed`.
void resetFlags(Command& command);

// Adds the parser's own `help` and `completion` commands under `root`. Call once after the
// tree is complete and before the first execute(); later calls do nothing.
void addDefaultCommands(Command& root);

// Parses `args` (without the program name) against the tree under `root` and runs the chosen
// command. Every flag in the tree is reset to its default first, so execute() may be called
// again. Help and version print to io.out and succeed. Parse errors and errors returned by a
// step are printed on io.err ("Error: ..." then usage, or the unknown-command form) and returned,
// so the caller can pick the exit status.
Status execute(Command& root, const std::vector<std::string>& args, Streams& io);

}  // namespace vx::cli
