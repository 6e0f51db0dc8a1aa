// The consent rule of the writing commands: a web-visible change needs the user's explicit yes.
// One rule serves two judges: a command's run step, which knows its whole command line, and the
// agent hook, which reads a shell line before the shell has expanded it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/writer.h"
#include "cli/command.h"

namespace vx::cmd {

// True when the first element of the cleaned path is ".vx_tmp" (the task scratch area).
bool isScratchPath(const std::string& p);

// The files a multi-file patch names, in patch order: update, add and delete targets and the
// destinations of moves. White space around a file operation line is tolerated.
std::vector<std::string> patchedFiles(std::string_view patch);

// Asks the agent to confirm with the user that `action` may change `relPath` in `spaceRoot`,
// where the web shows it; ends with status 1.
[[noreturn]] void confirmPersistHint(Streams& io, const std::string& action, const std::string& relPath,
                                     const std::string& spaceRoot);

// A fact about a command line: certain either way, or known only when the command runs. The hook
// reads lines the shell has yet to expand, so it meets all three; a run step knows every word, and
// the one thing it may still leave open is a patch it reads from standard input (`--patch -`).
enum class Maybe { No, Yes, Unknown };

// A word of a command line: its text, and whether that text is what the command gets (the shell
// may still expand it).
struct LineWord {
  std::string text;
  bool known = true;
};

// A command line as the consent rule reads it, once the command's flags are parsed: the flags'
// bound values, the positional arguments, and what is known only when the command runs.
class ConsentLine {
 public:
  // `command` after a parse of the line; its flags hold the values the line gave.
  ConsentLine(const cli::Command& command, std::vector<LineWord> args, bool argCountKnown = true);

  // The boolean flag `name`; an unknown value is Unknown.
  Maybe on(std::string_view name) const;
  // The text flag `name`, its default when the line does not give it.
  LineWord value(std::string_view name) const;
  // The positional argument `i`, or an empty known word past the end.
  LineWord arg(size_t i) const;
  const std::vector<LineWord>& args() const { return args_; }
  // False when a word may become several arguments or none.
  bool argCountKnown() const { return argCountKnown_; }

  // The value of the flag `name` is `value` rather than what the parse bound: a patch the run step
  // read from standard input, or a value the shell gives only when it runs.
  void setValue(std::string name, LineWord value);

 private:
  // What setValue last gave `name`, or nullptr.
  const LineWord* setting(std::string_view name) const;

  const cli::Command& command_;
  std::vector<LineWord> args_;
  bool argCountKnown_;
  std::vector<std::pair<std::string, LineWord>> values_;
};

// The line of a run step: its command as parsed and its arguments, all known.
ConsentLine parsedLine(const cli::Invocation& inv);

// What a command would do with a line that vx holds back for the user's yes.
struct HeldBack {
  Maybe applies = Maybe::No;         // whether the command needs --yes for this line
  std::vector<std::string> visible;  // the web-visible paths it changes, in order (write, patch)
  std::string change;                // what it would do, as the hook's question says it

  // A run step's question: whether the line waits for --yes. An answer left open counts as yes.
  bool needsYes() const { return applies != Maybe::No; }
};

// The rule of one held-back command.
using HeldBackRule = HeldBack (*)(const ConsentLine& line);

// The rules of the commands of one tree that vx holds back: each registers itself where it is defined, and
// the hook finds the rule of the command a line runs here.
class HeldBackRules {
 public:
  void add(const cli::Command& command, HeldBackRule rule);
  // The rule of `command`, or null when vx never holds it back.
  HeldBackRule ruleFor(const cli::Command& command) const;

 private:
  std::vector<std::pair<const cli::Command*, HeldBackRule>> rules_;
};

// Whether running the line sends what vx holds back: the rule holds it, --yes confirms it and
// --help does not turn the run into help.
Maybe sendsHeldBack(const HeldBack& heldBack, const ConsentLine& line);

// `text` in double quotes as the hook's question shows it (JSON quoting; bytes that are not UTF-8
// as U+FFFD).
std::string quoteForQuestion(const std::string& text);

// The rules of the held-back commands, used by their run steps and registered with the hook.
HeldBack writeFileHeldBack(const ConsentLine& line);
HeldBack writePatchHeldBack(const ConsentLine& line);
HeldBack uploadHeldBack(const ConsentLine& line);
HeldBack deleteHeldBack(const ConsentLine& line);

}  // namespace vx::cmd
