// `hook-pre-tool-use`: vx holds back web-visible writes and patches, uploads and deletes until
// --yes confirms them, and only the user may give that yes. Before the agent host runs a shell
// command, this asks the person whenever the command may give that --yes itself. Each vx command
// line is parsed with vx's own command tree and judged by vx's own consent rule; wherever the
// line leaves that open until it runs, or cannot be read, the person is asked. It is a guard rail
// for an agent that forgets to ask, not a sandbox: vx copied under another name or run from
// another interpreter is beyond it.
#include "cmd/hook.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/env.h"
#include "base/variables.h"
#include "cmd/consent.h"
#include "cmd/session.h"
#include "cmd/stdin.h"
#include "config/agents.h"
#include "shellwords/programs.h"
#include "text/slash_path.h"
#include "text/strings.h"

namespace vx::cmd {

namespace {

using shellwords::Word;

// Codex's channel in the agent table.
constexpr std::string_view kCodexChannel = "codex";

// Letter case is ignored on every platform: the line may run on a file system that ignores it
// (Windows', macOS's, a Windows drive under WSL), where `VX` starts vx, and asking about a line
// that names `VX` where it does not costs one question.
bool isVxName(std::string_view name) {
  return config::agentForCommand(name, config::NameCase::IgnoreAscii) != nullptr;
}

// Whether the program name of `word` (its last path element) is what it will be when it runs.
bool nameKnown(const Word& word) {
  if (!word.expands) return true;
  const size_t name = word.text.size() - text::lastPathElement(word.text).size();
  return name > word.literal && word.text.find_first_of("$`*?[{~", name) == std::string::npos;
}

// A word that may turn into a flag when it runs: nothing of its start is known.
bool mayBeFlag(const Word& word) { return word.expands && word.literal == 0; }

// "write file" for "vx write file": the command path without the root's name.
std::string pathBelowRoot(const cli::Command& command) {
  const std::string path = command.commandPath();
  const size_t space = path.find(' ');
  return space == std::string::npos ? "" : path.substr(space + 1);
}

// One vx command line, as the hook judges it.
class VxLine {
 public:
  VxLine(cli::Command& root, const HeldBackRules& heldBack, const shellwords::ProgramRun& run,
         std::vector<Word> words, std::string shownName)
      : root_(root), heldBack_(heldBack), run_(run), words_(std::move(words)), name_(std::move(shownName)) {}

  // Why the person should be asked before it runs, or nothing when it provably sends nothing
  // that vx holds back for the user's yes.
  std::optional<std::string> question();

 private:
  bool commandKnown(const cli::Target& target) const;
  std::optional<std::string> judge(cli::Command& command, HeldBackRule rule, const std::vector<Word>& rest);
  std::string space(const std::optional<ConsentLine>& line) const;
  std::string unsureQuestion(const std::string& path, const std::optional<ConsentLine>& line) const;

  cli::Command& root_;
  const HeldBackRules& heldBack_;
  const shellwords::ProgramRun& run_;
  std::vector<Word> words_;
  std::string name_;
};

std::optional<std::string> VxLine::question() {
  std::vector<std::string> texts;
  for (const Word& w : words_) texts.push_back(w.text);
  const cli::Target target = cli::selectCommand(root_, texts);
  if (!commandKnown(target)) return unsureQuestion("", std::nullopt);
  if (target.unknownCommand) return std::nullopt;
  const HeldBackRule rule = heldBack_.ruleFor(*target.command);
  if (!rule) return std::nullopt;
  std::vector<Word> rest;
  for (size_t i : target.rest) rest.push_back(words_[i]);
  return judge(*target.command, rule, rest);
}

// Whether the words that choose the command are all known: none that the shell may split stands
// before the last of them, and none known only at run time stands where a subcommand could.
bool VxLine::commandKnown(const cli::Target& target) const {
  size_t lastCommandWord = 0;
  for (size_t i = 0, r = 0; i < words_.size(); ++i) {
    if (r < target.rest.size() && target.rest[r] == i) {
      ++r;
    } else {
      lastCommandWord = i;
    }
  }
  const bool group = !target.command->commands().empty();
  for (size_t i : target.rest) {
    if ((group && words_[i].expands) || (words_[i].splits && i < lastCommandWord)) return false;
  }
  return true;
}

std::optional<std::string> VxLine::judge(cli::Command& command, HeldBackRule rule,
                                         const std::vector<Word>& rest) {
  std::vector<std::string> texts;
  for (const Word& w : rest) texts.push_back(w.text);
  const cli::FlagScan scan = cli::scanFlags(command, texts, cli::Leniency::Lenient);
  bool unsure = false;  // a word known only when it runs may change how vx reads the line
  bool refused = static_cast<bool>(scan.error);
  std::vector<std::pair<std::string, LineWord>> unknownValues;
  for (const cli::FlagUse& use : scan.flags) {
    const Word& flagWord = rest[use.at];
    const bool inWord = use.word == use.at && !use.implied;
    if (flagWord.splits || flagWord.literal < (inWord ? use.offset : flagWord.text.size())) {
      unsure = true;
    } else if (!use.flag || refused) {
      // vx stops at the first word it refuses; what follows never counts.
    } else if (const Word& valueWord = rest[use.word]; !use.implied && valueWord.splits) {
      unsure = true;
    } else if (use.implied || valueWord.literal >= valueWord.text.size()) {
      refused = !cli::applyFlagValue(*use.flag, cli::flagValue(use, texts));
    } else {
      unknownValues.emplace_back(use.flag->name, LineWord{std::string(cli::flagValue(use, texts)), false});
    }
  }
  const auto dashes = std::find_if(rest.begin(), rest.end(), [](const Word& w) { return w.text == "--"; });
  std::vector<LineWord> args;
  std::vector<std::string> argTexts;
  bool countKnown = true;
  std::optional<size_t> firstOpen;  // the first argument that may turn into a flag when it runs
  for (size_t i : scan.positional) {
    const Word& w = rest[i];
    if (!firstOpen && mayBeFlag(w) && rest.begin() + static_cast<std::ptrdiff_t>(i) < dashes)
      firstOpen = args.size();
    countKnown = countKnown && !w.splits;
    args.push_back({w.text, !w.expands});
    argTexts.push_back(w.text);
  }
  const std::string path = pathBelowRoot(command);
  if (firstOpen && !unsure) {
    // As a flag it may set any flag and take the words after it; the arguments before it stay.
    ConsentLine open(command, {args.begin(), args.begin() + static_cast<std::ptrdiff_t>(*firstOpen)}, false);
    for (const cli::Flag* flag : command.applicableFlags()) open.setValue(flag->name, {"", false});
    if (sendsHeldBack(rule(open), open) == Maybe::No) return std::nullopt;
    unsure = true;
  }
  ConsentLine line(command, std::move(args), countKnown);
  for (auto& [name, value] : unknownValues) line.setValue(name, std::move(value));
  if (unsure) return unsureQuestion(path, line);
  if (refused || (countKnown && command.args && !command.args(command, argTexts))) return std::nullopt;
  const HeldBack heldBack = rule(line);
  if (sendsHeldBack(heldBack, line) == Maybe::No) return std::nullopt;
  return fmt::format("{} {} --yes would {} in {}.", name_, path, heldBack.change, space(line));
}

// The space as the command line names it, else as VX_SPACE_ROOT set on the line or in the hook's
// own environment does.
std::string VxLine::space(const std::optional<ConsentLine>& line) const {
  std::string space = line ? line->value("space-root").text : "";
  if (const auto set = run_.env.find(env::kSpaceRoot); space.empty() && set != run_.env.end())
    space = set->second.text;
  if (space.empty()) space = getEnv(env::kSpaceRoot);
  return space.empty() ? "the space that VX_SPACE_ROOT names" : "space " + quoteForQuestion(space);
}

std::string VxLine::unsureQuestion(const std::string& path, const std::optional<ConsentLine>& line) const {
  return fmt::format(
      "{}{} gets words known only when it runs, so it may confirm with --yes what vx holds "
      "back, in {}.",
      name_, path.empty() ? "" : " " + path, space(line));
}

// Why the person should be asked before `run`, or nothing. `mentionsVx`: the whole command names
// vx somewhere.
std::optional<std::string> runQuestion(cli::Command& root, const HeldBackRules& heldBack,
                                       const shellwords::ProgramRun& run, bool mentionsVx) {
  if (!run.unseen.empty()) {
    if (!mentionsVx) return std::nullopt;
    return fmt::format("This command runs {}, and it names vx: it may confirm with --yes what vx holds back.",
                       run.unseen);
  }
  const std::vector<Word>& argv = run.argv;
  if (!nameKnown(argv[0])) {
    if (mentionsVx) {
      return fmt::format(
          "This command runs a program known only when it runs ({}), and it names vx: it "
          "may confirm with --yes what vx holds back.",
          quoteForQuestion(argv[0].text));
    }
    // Whatever it is, it may be vx under another name: read it as vx.
    return VxLine(root, heldBack, run, {argv.begin() + 1, argv.end()}, argv[0].text).question();
  }
  // vx itself, or vx named among the words of a program that may launch it.
  for (size_t i = 0; i < argv.size(); ++i) {
    const std::string name = shellwords::programName(argv[i]);
    if (!isVxName(name) || !nameKnown(argv[i])) continue;
    return VxLine(root, heldBack, run, {argv.begin() + static_cast<std::ptrdiff_t>(i) + 1, argv.end()}, name)
        .question();
  }
  return std::nullopt;
}

// The shell command of a PreToolUse event, or null when the event has none.
const std::string* eventCommand(const nlohmann::json& event) {
  if (!event.is_object() || !event.contains("tool_input")) return nullptr;
  const nlohmann::json& input = event["tool_input"];
  if (!input.is_object() || !input.contains("command") || !input["command"].is_string()) return nullptr;
  return &input["command"].get_ref<const std::string&>();
}

// Whether an event that cannot be read may hold a vx command: it names vx, or escapes ASCII
// characters that might spell it.
bool mayNameVx(const std::string& raw) {
  const std::string lower = text::toLower(raw);
  return lower.find("vx") != std::string::npos || lower.find("\\u00") != std::string::npos;
}

std::vector<std::string> questions(cli::Command& root, const HeldBackRules& heldBack, const std::string& raw,
                                   const nlohmann::json& event) {
  if (event.is_discarded()) {
    if (!mayNameVx(raw)) return {};
    return {"The hook could not read this command (not valid JSON), and it may run vx."};
  }
  const std::string* command = eventCommand(event);
  if (!command) return {};
  const bool mentionsVx = text::toLower(*command).find("vx") != std::string::npos;
  std::vector<std::string> found;
  for (const shellwords::ProgramRun& run : shellwords::programRuns(*command)) {
    std::optional<std::string> question = runQuestion(root, heldBack, run, mentionsVx);
    // One vx line may be met twice (`find -exec vx …` is also find's words): it is asked once.
    if (question && std::find(found.begin(), found.end(), *question) == found.end())
      found.push_back(std::move(*question));
  }
  return found;
}

// Whether `line` holds only what Codex's own parser reads as plain words, tried with the real
// Codex: blanks between words, and words made of bare letters, digits, non-ASCII bytes and
// `-_./=,@:%+!`, single-quoted text and double-quoted text without `$`, a backquote or a
// backslash. Codex checks any other line (a redirection, an operator, a comment, an escape, a
// glob, `~`, `^`, `#`, `{`, a line break) as a whole, and its rule for vx then never matches.
bool asciiLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool codexReadsAsWords(std::string_view line) {
  constexpr std::string_view kBare = "-_./=,@:%+!";
  char quote = 0;
  for (const char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') return false;
    if (quote == '\'') {
      if (c == '\'') quote = 0;
    } else if (quote == '"') {
      if (c == '"') quote = 0;
      if (c == '$' || c == '`') return false;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (!(asciiLetterOrDigit(c) || byte >= 0x80 || c == ' ' || c == '\t' ||
                 kBare.find(c) != std::string_view::npos)) {
      return false;
    }
  }
  return quote == 0;
}

// Whether `line` is written so that Codex's own rule for vx (vx's rules file) asks the user
// before it runs: words alone, as codexReadsAsWords says, making one simple command whose
// program is `vx-codex` or `vx` by its bare name, then the command words of a held-back
// command, then --yes.
bool codexAsksFirst(cli::Command& root, const HeldBackRules& heldBack, std::string_view line) {
  if (!codexReadsAsWords(line)) return false;
  const std::vector<shellwords::SimpleCommand> commands = shellwords::simpleCommands(line);
  if (commands.size() != 1) return false;
  const shellwords::SimpleCommand& only = commands.front();
  if (!only.assigns.empty() || only.input || only.pipedFrom || only.unread || only.words.size() < 2)
    return false;
  std::vector<std::string> texts;
  for (const Word& w : only.words) {
    if (w.expands || w.process) return false;
    texts.push_back(w.text);
  }
  const Word& program = only.words.front();
  const config::Agent* agent = config::agentForCommand(program.text, config::NameCase::Exact);
  if (program.plain != program.text.size() || !agent ||
      (agent != config::agentForChannel(kCodexChannel) && agent != &config::agents().front()))
    return false;
  const cli::Target target = cli::selectCommand(root, {texts.begin() + 1, texts.end()});
  if (target.unknownCommand || !heldBack.ruleFor(*target.command)) return false;
  std::vector<std::string> expected = text::split(pathBelowRoot(*target.command), ' ');
  expected.insert(expected.begin(), program.text);
  expected.push_back("--yes");
  return texts.size() >= expected.size() && std::equal(expected.begin(), expected.end(), texts.begin());
}

// The host's PreToolUse answer that turns the call away or asks about it for `reason`.
std::string answer(std::string_view decision, const std::string& reason) {
  const nlohmann::ordered_json out = {{"hookSpecificOutput",
                                       {{"hookEventName", "PreToolUse"},
                                        {"permissionDecision", decision},
                                        {"permissionDecisionReason", reason}}}};
  return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

Status runHook(cli::Command& root, const HeldBackRules& heldBack, cli::Invocation& inv) {
  const std::string raw = readAll(inv.io.in).value_or("");
  const nlohmann::json event = nlohmann::json::parse(raw, nullptr, false);
  const std::vector<std::string> found = questions(root, heldBack, raw, event);
  if (found.empty()) return {};
  const std::string reason = text::join(found, " ");
  const config::Agent* host =
      inv.args.empty() ? nullptr : config::agentForCommand(inv.args.front(), config::NameCase::Exact);
  // Codex ignores "ask" and runs the command: it asks the user only through its own rule, so a
  // line that meets the rule gets no answer and any other is turned away, saying how to meet it.
  if (host && host->channel == kCodexChannel) {
    const std::string* command = eventCommand(event);
    if (command && codexAsksFirst(root, heldBack, *command)) return {};
    inv.io.out.write(
        answer("deny", fmt::format("{} Run it alone, every word written out (no redirection, pipe, "
                                   "variable or backslash), with --yes right after the command "
                                   "words, for {} to ask the user, as in: {} delete --yes docs/old.md",
                                   reason, host->displayName, host->command)));
    return {};
  }
  inv.io.out.write(answer("ask", reason + " Allow it only if you agreed to this."));
  return {};
}

}  // namespace

void addHookCommand(cli::Command& root, const Session& session) {
  cli::Command& hookCmd = root.addOwnedCommand(std::make_unique<cli::Command>());
  hookCmd.use = "hook-pre-tool-use [COMMAND]";
  hookCmd.shortHelp = "Ask the user before a shell command confirms a held-back vx action (agent hook)";
  hookCmd.args = cli::rangeArgs(0, 1);
  hookCmd.hidden = true;
  hookCmd.persistentPreRun = noPreRun;
  hookCmd.run = [&root, &session](cli::Invocation& inv) { return runHook(root, session.heldBack(), inv); };
}

}  // namespace vx::cmd
