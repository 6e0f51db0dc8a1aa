// `hook-pre-tool-use`: vx holds back web-visible writes and patches, uploads and deletes until
// --yes confirms them, and only the user may give that yes. Before the agent host runs a shell
// command, this asks the person whenever the command gives that --yes itself. It reads each vx
// command line with vx's own command tree, so it asks exactly where vx would have asked for --yes.
#include "cmd/hook.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/env.h"
#include "cli/strconv.h"
#include "cmd/consent.h"
#include "cmd/shell.h"
#include "cmd/stdin.h"
#include "shellwords/programs.h"
#include "text/strings.h"

namespace vx::cmd {

namespace {

using shellwords::Word;

constexpr std::string_view kNames[] = {"vx", "vx-codex", "vx-hermes", "vx-openclaw"};

// A vx command line as vx's parser reads it, each word keeping what the shell tells of it.
struct CommandLine {
  cli::Command* command;
  std::map<std::string, Word, std::less<>> flags;  // the last value of each flag, by its long name
  std::vector<Word> args;
};

Word switchOn() { return Word{.text = "true"}; }

// The value that `word` holds from `from` on ("--name=value", "-y=false").
Word valueFrom(const Word& word, size_t from) {
  Word value = word;
  value.text.erase(0, from);
  return value;
}

// The next word as a flag's value; moves `i` past it.
Word nextWord(const std::vector<Word>& words, size_t& i) {
  return i + 1 < words.size() ? words[++i] : Word{};
}

// "-y", "-yh", "-y=false", "-o5", "-o 5": the short flags in words[i]. A letter no flag has is
// passed over.
void readShortFlags(CommandLine& line, const std::vector<Word>& words, size_t& i) {
  const Word& word = words[i];
  for (size_t j = 1; j < word.text.size(); ++j) {
    const cli::Flag* flag = line.command->lookupShorthand(word.text[j]);
    if (j + 1 < word.text.size() && word.text[j + 1] == '=') {
      if (flag) line.flags[flag->name] = valueFrom(word, j + 2);
      return;
    }
    if (!flag) continue;
    if (flag->kind == cli::FlagKind::Bool) {
      line.flags[flag->name] = switchOn();
      continue;
    }
    line.flags[flag->name] = j + 1 < word.text.size() ? valueFrom(word, j + 1) : nextWord(words, i);
    return;
  }
}

// The flags and arguments of the command in `words`, read as its parse reads them; a flag it
// does not know counts as a switch.
void readFlags(CommandLine& line, const std::vector<Word>& words) {
  for (size_t i = 0; i < words.size(); ++i) {
    const Word& word = words[i];
    const std::string& text = word.text;
    if (text == "--") {
      line.args.insert(line.args.end(), words.begin() + static_cast<std::ptrdiff_t>(i) + 1, words.end());
      return;
    }
    if (text.size() < 2 || text[0] != '-') {
      line.args.push_back(word);
    } else if (text[1] != '-') {
      readShortFlags(line, words, i);
    } else if (const size_t eq = text.find('='); eq != std::string::npos) {
      line.flags[text.substr(2, eq - 2)] = valueFrom(word, eq + 1);
    } else {
      const std::string name = text.substr(2);
      const cli::Flag* flag = line.command->lookupFlag(name);
      line.flags[name] = flag && flag->kind != cli::FlagKind::Bool ? nextWord(words, i) : switchOn();
    }
  }
}

CommandLine readCommandLine(cli::Command& root, const std::vector<Word>& words) {
  std::vector<std::string> texts;
  for (const Word& w : words) texts.push_back(w.text);
  const cli::Target target = cli::findTarget(root, texts);
  std::vector<Word> rest;
  for (size_t i : target.rest) rest.push_back(words[i]);
  CommandLine line{target.command, {}, {}};
  readFlags(line, rest);
  return line;
}

// Whether the switch `name` is on; one whose value is known only when the command runs counts as
// `whenUnknown`.
bool flagOn(const CommandLine& line, std::string_view name, bool whenUnknown) {
  const auto flag = line.flags.find(name);
  if (flag == line.flags.end()) return false;
  return flag->second.expands ? whenUnknown : cli::parseBool(flag->second.text).value_or(false);
}

// `text` as a JSON string; bytes that are not UTF-8 show as U+FFFD.
std::string quote(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string quoteAll(const std::vector<Word>& words) {
  std::vector<std::string> quoted;
  for (const Word& w : words) quoted.push_back(quote(w.text));
  return text::join(quoted, ", ");
}

// A path certainly in the scratch area, whatever the shell makes of it.
bool certainlyScratch(const Word& word) { return !word.expands && isScratchPath(word.text); }

// What each held-back command would do with its arguments, or nothing when vx would not have
// asked for --yes.
using Action = std::optional<std::string> (*)(const CommandLine&);

std::optional<std::string> writeFileAction(const CommandLine& line) {
  const Word& file = line.args.front();
  if (flagOn(line, "temporary", false) || certainlyScratch(file)) return std::nullopt;
  return fmt::format("write {}, visible on the web,", quote(file.text));
}

std::optional<std::string> writePatchAction(const CommandLine& line) {
  const Word& file = line.args.front();
  std::vector<std::string> touched;
  if (!certainlyScratch(file)) touched.push_back(quote(file.text));
  const auto patch = line.flags.find("patch");
  // vx applies a patch whenever --patch is not empty; "-" reads it from standard input.
  const bool given = patch != line.flags.end();
  const bool unseen = given && (patch->second.expands || patch->second.text == "-");
  if (given && !unseen) {
    // A typed "\n" counts as a line break too: better to ask once too often than to miss a file.
    for (const std::string& f : patchedFiles(text::replaceAll(patch->second.text, "\\n", "\n"))) {
      if (!isScratchPath(f)) touched.push_back(quote(f));
    }
  }
  if (touched.empty() && !unseen) return std::nullopt;
  const std::string files = text::join(touched, ", ");
  if (!unseen) return fmt::format("modify {}, visible on the web,", files);
  return fmt::format("modify {}whatever files its patch names (the patch is not on the command line)",
                     files.empty() ? "" : files + " and ");
}

std::optional<std::string> uploadAction(const CommandLine& line) {
  if (flagOn(line, "dry-run", false)) return std::nullopt;
  const auto dest = line.flags.find("dest-dir");
  const std::string destDir =
      dest != line.flags.end() ? dest->second.text : line.command->lookupFlag("dest-dir")->defaultText;
  return fmt::format("upload {} to {}", quoteAll(line.args), quote(destDir));
}

std::optional<std::string> deleteAction(const CommandLine& line) {
  if (flagOn(line, "dry-run", false)) return std::nullopt;
  return fmt::format("delete {}", quoteAll(line.args));
}

// The commands that vx holds back without --yes, by their path below the root.
constexpr std::pair<std::string_view, Action> kHeldBack[] = {{"write file", writeFileAction},
                                                             {"write patch", writePatchAction},
                                                             {"upload", uploadAction},
                                                             {"delete", deleteAction}};

// "write file" for "vx write file": the command path without the root's name.
std::string pathBelowRoot(const cli::Command& command) {
  const std::string path = command.commandPath();
  const size_t space = path.find(' ');
  return space == std::string::npos ? "" : path.substr(space + 1);
}

// The space as the command line names it, else as VX_SPACE_ROOT set on the line or in the hook's
// own environment does.
std::string spaceOf(const CommandLine& line, const shellwords::ProgramRun& run) {
  std::string space;
  if (const auto flag = line.flags.find("space-root"); flag != line.flags.end()) space = flag->second.text;
  if (const auto set = run.env.find("VX_SPACE_ROOT"); space.empty() && set != run.env.end())
    space = set->second.text;
  if (space.empty()) space = getEnv("VX_SPACE_ROOT");
  return space.empty() ? "the space that VX_SPACE_ROOT names" : "space " + quote(space);
}

// Why the person should be asked before `run`, or nothing when it does not run vx to confirm a
// held-back action with --yes.
std::optional<std::string> consentRequest(cli::Command& root, const shellwords::ProgramRun& run) {
  const std::string name = shellwords::programName(run.argv.front());
  if (std::find(std::begin(kNames), std::end(kNames), name) == std::end(kNames)) return std::nullopt;
  const CommandLine line = readCommandLine(root, {run.argv.begin() + 1, run.argv.end()});
  const std::string path = pathBelowRoot(*line.command);
  const auto held = std::find_if(std::begin(kHeldBack), std::end(kHeldBack),
                                 [&](const auto& entry) { return entry.first == path; });
  if (held == std::end(kHeldBack) || !flagOn(line, "yes", true) || flagOn(line, "help", false))
    return std::nullopt;
  // A word that the shell may split or drop leaves the number of arguments open.
  if (std::none_of(line.args.begin(), line.args.end(), [](const Word& w) { return w.splits; })) {
    std::vector<std::string> args;
    for (const Word& w : line.args) args.push_back(w.text);
    if (line.command->args && !line.command->args(*line.command, args)) return std::nullopt;
  }
  const std::optional<std::string> action = held->second(line);
  if (!action) return std::nullopt;
  return fmt::format("{} {} --yes would {} in {}.", name, path, *action, spaceOf(line, run));
}

// The shell command of a PreToolUse event, or null when the event has none.
const std::string* eventCommand(const nlohmann::json& event) {
  if (!event.is_object() || !event.contains("tool_input")) return nullptr;
  const nlohmann::json& input = event["tool_input"];
  if (!input.is_object() || !input.contains("command") || !input["command"].is_string()) return nullptr;
  return &input["command"].get_ref<const std::string&>();
}

Status runHook(cli::Command& root, cli::Invocation& inv) {
  const nlohmann::json event = nlohmann::json::parse(readAll(inv.io.in).value_or(""), nullptr, false);
  const std::string* command = eventCommand(event);
  if (!command) return {};
  std::vector<std::string> requests;
  for (const shellwords::ProgramRun& run : shellwords::programRuns(*command)) {
    if (std::optional<std::string> request = consentRequest(root, run))
      requests.push_back(std::move(*request));
  }
  if (requests.empty()) return {};
  const nlohmann::ordered_json decision = {
      {"hookSpecificOutput",
       {{"hookEventName", "PreToolUse"},
        {"permissionDecision", "ask"},
        {"permissionDecisionReason", text::join(requests, " ") + " Allow it only if you agreed to this."}}}};
  inv.io.out.write(decision.dump() + "\n");
  return {};
}

}  // namespace

void addHookCommand(cli::Command& root) {
  cli::Command& hookCmd = root.addOwnedCommand(std::make_unique<cli::Command>());
  hookCmd.use = "hook-pre-tool-use";
  hookCmd.shortHelp = "Ask the user before a shell command confirms a held-back vx action (agent hook)";
  hookCmd.args = cli::noArgs();
  hookCmd.hidden = true;
  hookCmd.persistentPreRun = noPreRun;
  hookCmd.run = [&root](cli::Invocation& inv) { return runHook(root, inv); };
}

}  // namespace vx::cmd
