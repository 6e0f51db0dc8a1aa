// A small command-line parser: a tree of commands with typed flags, argument rules, pre-run
// and run steps, generated help and shell completion. Knows nothing of vx.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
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

ArgRule exactArgs(int n);                // "accepts %d arg(s), received %d"
ArgRule minimumArgs(int n);              // "requires at least %d arg(s), only received %d"
ArgRule rangeArgs(int min, int max);     // "accepts between %d and %d arg(s), received %d"
ArgRule noArgs();                        // "unknown command %q for %q"
ArgRule arbitraryArgs();                 // anything goes

enum class FlagKind { String, Int, Bool, Double };

struct Flag {
  std::string name;
  char shorthand = 0;
  FlagKind kind = FlagKind::String;
  std::string help;
  // Bound storage; exactly one is set, matching `kind`.
  std::string* stringTarget = nullptr;
  int64_t* intTarget = nullptr;
  bool* boolTarget = nullptr;
  double* doubleTarget = nullptr;
  std::string defaultText;  // the default in text form, restored before every parse
  bool changed = false;     // given on the command line in the current parse
};

class FlagSet {
 public:
  void addString(std::string name, std::string* target, std::string def, std::string help, char shorthand = 0);
  void addInt(std::string name, int64_t* target, int64_t def, std::string help, char shorthand = 0);
  void addBool(std::string name, bool* target, bool def, std::string help, char shorthand = 0);
  void addDouble(std::string name, double* target, double def, std::string help, char shorthand = 0);

  Flag* find(std::string_view name);
  Flag* findShorthand(char c);
  const std::vector<std::unique_ptr<Flag>>& all() const { return flags_; }

 private:
  std::vector<std::unique_ptr<Flag>> flags_;
};

class Command {
 public:
  std::string use;        // usage line: the first word is the command's name
  std::string shortHelp;
  std::string longHelp;
  std::string version;    // on the root only: enables --version / -v
  bool hidden = false;
  ArgRule args;           // unset: any arguments (but unknown subcommand words under a group are errors)
  Step persistentPreRun;  // inherited: only the nearest one up the tree runs
  Step preRun;
  Step run;               // unset: the command prints its help

  std::string name() const;
  // Names from the root down, joined by spaces ("vx read file").
  std::string commandPath() const;
  // "Usage:" block with flags, as printed after parse errors.
  std::string usageText() const;
  std::string helpText() const;

  void addCommand(Command& child);
  const std::vector<Command*>& commands() const { return children_; }
  Command* parent() const { return parent_; }

  FlagSet& flags() { return local_; }
  FlagSet& persistentFlags() { return persistent_; }
  const FlagSet& flags() const { return local_; }
  const FlagSet& persistentFlags() const { return persistent_; }

  // True when the flag named `name` (local, or inherited persistent) was given on the command line.
  bool flagChanged(std::string_view name) const;

 private:
  Command* parent_ = nullptr;
  std::vector<Command*> children_;
  FlagSet local_;
  FlagSet persistent_;
};

// Adds the parser's own `help` and `completion` commands under `root`. Call once after the
// tree is complete and before the first execute().
void addDefaultCommands(Command& root);

// Parses `args` (without the program name) against the tree under `root` and runs the chosen
// command. Help and version print to io.out and succeed. Parse errors and errors returned by a
// step are printed on io.err ("Error: ..." then usage, or the unknown-command form) and returned,
// so the caller can pick the exit status.
Status execute(Command& root, const std::vector<std::string>& args, Streams& io);

}  // namespace vx::cli
