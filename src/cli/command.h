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

// A pre-run or run step. An error it returns is printed with the command's usage and handed
// back by execute(). The route a step takes: return an Error for a usage error (a wrong argument
// or flag, as the parser's own errors are); for any other failure, print the command's own message
// and end the process with its status.
using Step = std::function<Status(Invocation&)>;

// Checks the positional arguments of a command before any step runs; the error says how the
// rule is broken.
using ArgRule = std::function<Status(const Command&, const std::vector<std::string>&)>;

// Exactly `n` arguments; else "accepts 1 arg(s), received 2".
ArgRule exactArgs(int n);
// At least `n` arguments; else "requires at least 1 arg(s), only received 0".
ArgRule minimumArgs(int n);
// Between `min` and `max` arguments; else "accepts between 1 and 2 arg(s), received 3".
ArgRule rangeArgs(int min, int max);
// No argument at all; else `unknown command "x" for "vx logout"` (the first argument and the
// command path, both quoted).
ArgRule noArgs();
// Any arguments; never fails.
ArgRule arbitraryArgs();

// The type of a flag's value; a boolean flag needs no value on the command line.
enum class FlagKind { String, Int, Bool, Double };

// What shell completion offers for a flag's value or for a command's arguments.
enum class Completion {
  Nothing,  // free text, or paths that are not on this machine
  Files,    // local file names
  Choices,  // a fixed set of words
};

// One flag: its names, help, bound storage and whether the current parse gave it.
struct Flag {
  std::string name;    // the long form, without "--"
  char shorthand = 0;  // the one-letter form, or 0 for none
  FlagKind kind = FlagKind::String;
  std::string help;  // a name in back quotes names the value in help ("--file `path`")
  // Bound storage; exactly one is set, matching `kind`. A flag added with a null target is
  // bound to the matching `own...` member below.
  std::string* stringTarget = nullptr;
  int64_t* intTarget = nullptr;
  bool* boolTarget = nullptr;
  double* doubleTarget = nullptr;
  std::string defaultText;  // the default in text form, restored before every parse
  bool changed = false;     // given on the command line in the current parse

  Completion completion = Completion::Nothing;  // what completing the value offers
  std::vector<std::string> choices;             // the words it offers, for Completion::Choices

  std::string ownString;
  int64_t ownInt = 0;
  bool ownBool = false;
  double ownDouble = 0;

  // Parses `value` into the bound storage (without touching `changed`). The error is the
  // parser's cause, e.g. `strconv.ParseInt: parsing "x": invalid syntax`; storage is then unchanged.
  Status set(std::string_view value);
  // Puts the default back into the bound storage and clears `changed`.
  void reset();
  // Makes the value complete to `words`; returns this flag, so registration can end with it.
  Flag& completeWith(std::vector<std::string> words);
};

// The flags one command defines, either its local ones or the persistent ones it passes down.
class FlagSet {
 public:
  // Each adder stores `def` into `target` at once, so the bound variable holds its default
  // even before the first parse. A null `target` binds the flag to storage of its own.
  Flag& addString(std::string name, std::string* target, std::string def, std::string help,
                  char shorthand = 0);
  Flag& addInt(std::string name, int64_t* target, int64_t def, std::string help, char shorthand = 0);
  Flag& addBool(std::string name, bool* target, bool def, std::string help, char shorthand = 0);
  Flag& addDouble(std::string name, double* target, double def, std::string help, char shorthand = 0);

  // The flag of this set with the long name `name`, or null.
  Flag* find(std::string_view name);
  const Flag* find(std::string_view name) const;
  // The flag of this set with the short form `c`, or null (always null for 0).
  Flag* findShorthand(char c);
  const Flag* findShorthand(char c) const;
  // Every flag of this set, in the order added.
  const std::vector<std::unique_ptr<Flag>>& all() const { return flags_; }

 private:
  Flag& add(std::unique_ptr<Flag> flag);
  // The first flag that `matches`, or null. The set owns its flags, so the const finders hand the
  // result on as const and the others as it is.
  Flag* first(const std::function<bool(const Flag&)>& matches) const;
  std::vector<std::unique_ptr<Flag>> flags_;
};

// One command of the tree: its texts, argument rule, steps, flags and subcommands. Not
// copyable: the tree links commands by address.
class Command {
 public:
  Command();
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;
  ~Command();

  std::string use;                     // usage line: the first word is the command's name
  std::string shortHelp;               // one line, shown in command lists
  std::string longHelp;                // shown by --help; shortHelp stands in when empty
  std::string version;                 // on the root only: enables --version / -v
  bool hidden = false;                 // left out of help, suggestions and completion, but still runs
  bool disableFlagsInUseLine = false;  // leave " [flags]" off the usage line
  ArgRule args;           // unset: any arguments (but unknown subcommand words under a group are errors)
  Step persistentPreRun;  // inherited: only the nearest one up the tree runs
  Step preRun;            // runs after the persistent pre-run, before `run`
  Step run;               // unset: the command prints its help
  Completion argCompletion = Completion::Nothing;  // what completing an argument offers
  std::vector<std::string> argChoices;             // the words it offers, for Completion::Choices

  // The first word of `use`.
  std::string name() const;
  // Names from the root down, joined by spaces ("vx read file").
  std::string commandPath() const;
  // The parent's path followed by `use`, plus " [flags]" ("vx read file <path> [flags]").
  std::string useLine() const;
  // "Usage:" block with subcommands and flags, as printed after parse errors.
  std::string usageText() const;
  // The long help (or the short help when there is none), without trailing white space.
  std::string description() const;
  // The long (or short) help followed by the usage block, as printed by --help.
  std::string helpText() const;

  // Adds `child` (not owned; it must outlive this command) below this command.
  void addCommand(Command& child);
  // Adds `child` below this command and keeps it alive as long as this command.
  Command& addOwnedCommand(std::unique_ptr<Command> child);
  // The subcommands in the order added.
  const std::vector<Command*>& commands() const { return children_; }
  // The subcommands sorted by name, as help and completion list them.
  std::vector<Command*> sortedCommands() const;
  // The subcommand named `name`, or null.
  Command* findCommand(std::string_view name) const;
  // The command this one was added to, or null for the root.
  Command* parent() const { return parent_; }
  // The top of the tree this command belongs to.
  const Command& root() const;

  // True when the command has a run step.
  bool runnable() const { return static_cast<bool>(run); }
  // Shown in help, suggestions and completion: not hidden, not the help command, and either
  // runnable or holding such subcommands.
  bool isAvailable() const;
  // True when at least one subcommand isAvailable().
  bool hasAvailableSubCommands() const;

  // The flags of this command alone; persistent ones also apply to every command below it.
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
  // Every flag this command parses: localFlags() followed by inheritedFlags().
  std::vector<Flag*> applicableFlags();
  // The flag named `name` that applies to this command: its own first, then inherited; null if none.
  Flag* lookupFlag(std::string_view name);
  const Flag* lookupFlag(std::string_view name) const;
  // The flag with the short form `c` that applies to this command, by the same order; null if none.
  Flag* lookupShorthand(char c);
  // The help text shown for `flag` ("help for read" for the built-in help flag).
  std::string flagHelp(const Flag& flag) const;

  // True when the flag named `name` (local, or inherited persistent) was given on the command line.
  bool flagChanged(std::string_view name) const;

 private:
  friend void addDefaultCommands(Command& root);

  friend void resetFlags(Command& command);

  // This command's own flags, built-in ones included, in definition order, and the ones it
  // inherits. The tree owns every flag it holds (the built-in ones are mutable members), so these
  // give them out as they are; the public accessors add const where the command is const.
  std::vector<Flag*> ownFlags() const;
  std::vector<Flag*> inheritedUnsorted() const;
  // The first flag of ownFlags(), then inheritedUnsorted(), that `matches`; null if none.
  Flag* firstApplicable(const std::function<bool(const Flag&)>& matches) const;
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

// One flag as help shows it, in parts, for writers of other formats (man pages).
struct FlagUsage {
  char shorthand = 0;     // the one-letter form, or 0 for none
  std::string name;       // the long form, without "--"
  std::string valueName;  // "string", "int", "float", the help's back-quoted name, or empty for booleans
  std::string help;       // the help, back quotes removed, with " (default ...)" when not the zero value
};
// The parts of `flag` as the help of `command` shows them ("help for read" for the help flag).
FlagUsage flagUsage(const Command& command, const Flag& flag);

// Puts every flag of `command` and its subtree back to its default and clears `changed`.
void resetFlags(Command& command);

// Adds the parser's own `help` and `completion` commands under `root`. Call once after the
// tree is complete and before the first execute(); later calls do nothing. They run no persistent
// pre-run of the tree: showing help or a completion script needs none of the program's context.
void addDefaultCommands(Command& root);

// Where a command line leads, as execute() finds it.
struct Target {
  Command* command;
  // The positions in the command line of the words left for the command's own parse: flags (with
  // their values) and positional arguments, in order.
  std::vector<size_t> rest;
  // Set when a word under a group names no subcommand: the whole message, suggestions included.
  std::optional<Error> unknownCommand;
};

// Walks the command words in `args` (without the program name) from `root` down. Flag words
// anywhere are kept for the command's parse, with the next word when the flag of that name on
// the way down, or below it, takes a value; the first word that is not a subcommand ends the walk.
Target findTarget(Command& root, const std::vector<std::string>& args);

// Finds the command as findTarget() does and puts every flag of the tree back to its default, the
// chosen command's own defaults winning where two commands bind one variable: the state a parse
// of `args` starts from.
Target selectCommand(Command& root, const std::vector<std::string>& args);

// One flag that a command line gives, as scanFlags() finds it.
struct FlagUse {
  Flag* flag = nullptr;  // null when no flag of that name applies (lenient scans only)
  size_t at = 0;         // the word that names the flag
  size_t word = 0;       // the word that holds the value: `at` itself for "--name=value" and "-o5"
  size_t offset = 0;     // where the value starts in that word
  bool implied = false;  // a bare boolean: its value "true" is written nowhere
};

// The flag value of `use` in `words`.
std::string_view flagValue(const FlagUse& use, const std::vector<std::string>& words);

// The flags and positional arguments of one command's words, by their index in those words.
struct FlagScan {
  std::vector<FlagUse> flags;
  std::vector<size_t> positional;
  std::optional<Error> error;  // the first unknown flag, bad flag syntax or missing value
};

// What scanFlags() does at a word it cannot read.
enum class Leniency {
  Strict,   // stop there, with `error` set
  Lenient,  // set `error` and read on: an unknown flag counts as a switch, a value flag at the end
            // gets no value
};

// Reads `words` as the flags and positional arguments of `command`: "--name", "--name=value",
// "--name value", "-abc", "-o5", "-o=5", "-o 5", and everything after "--" as positional. The one
// reading of flags that execute() and any other judge of a command line share.
FlagScan scanFlags(Command& command, const std::vector<std::string>& words, Leniency leniency);

// Sets `flag` from `value` and marks it given; the error names the value and the flag, as a
// parse reports it.
Status applyFlagValue(Flag& flag, std::string_view value);

// Parses `args` (without the program name) against the tree under `root` and runs the chosen
// command. Every flag in the tree is reset to its default first, so execute() may be called
// again. Help and version print to io.out and succeed. Parse errors and errors returned by a
// step are printed on io.err ("Error: ..." then usage, or the unknown-command form) and returned,
// so the caller can pick the exit status.
Status execute(Command& root, const std::vector<std::string>& args, Streams& io);

}  // namespace vx::cli
