// Finding the programs a command line runs, through wrappers, shells, eval and keywords.
#include "shellwords/programs.h"

#include <algorithm>
#include <cstddef>

#include "text/strings.h"

namespace vx::shellwords {

namespace {

using Env = std::map<std::string, Word, std::less<>>;

constexpr size_t npos = std::string_view::npos;

// Keywords that may stand before a command's first word.
constexpr std::string_view kKeywords = "! { } if then else elif fi do done while until";

// A program that runs the rest of its words as a command.
struct Wrapper {
  std::string_view name;
  std::string_view valued;  // the options that take the next word as their value
  size_t operands = 0;      // the operands before the command
};
constexpr Wrapper kWrappers[] = {
    {"env", "-u --unset -C --chdir -S --split-string"},
    {"command", ""},
    {"builtin", ""},
    {"exec", "-a"},
    {"nohup", ""},
    {"time", "-f --format -o --output"},
    {"nice", "-n --adjustment"},
    {"timeout", "-s --signal -k --kill-after", 1},
    {"stdbuf", "-i -o -e --input --output --error"},
    {"sudo",
     "-u --user -g --group -C --close-from -D --chdir -h --host -p --prompt -r --role -t --type -T "
     "--command-timeout -U --other-user"},
    {"xargs", "-a --arg-file -d --delimiter -E -I -L -n --max-args -P --max-procs -s --max-chars"},
};

constexpr std::string_view kShells = "sh bash dash zsh ksh mksh ash";
constexpr std::string_view kShellValued = "-o +o -O +O --rcfile --init-file";
// Deeper eval and sh -c nesting than any real command line holds is not read.
constexpr int kMaxNesting = 8;

// Whether `word` is one of the space-separated words of `list`.
bool listed(std::string_view list, std::string_view word) {
  while (!list.empty()) {
    const size_t end = std::min(list.find(' '), list.size());
    if (list.substr(0, end) == word) return true;
    list.remove_prefix(std::min(end + 1, list.size()));
  }
  return false;
}

// `command -v`, `-V`, `-pv`: the option only asks where a program is.
bool onlyLocates(std::string_view option) {
  const std::string_view letters = option.substr(1, option.find_first_not_of("pvV", 1) - 1);
  return letters.find_first_of("vV") != npos;
}

// `-c`, `-lc`, `-ec`: the option that makes a shell run its first operand as a script.
bool isCommandStringOption(std::string_view word) {
  const std::string_view letters = word.substr(std::min<size_t>(1, word.size()));
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  return word.starts_with('-') && letters.find('c') != npos &&
         std::all_of(letters.begin(), letters.end(), letter);
}

// The script a shell started with -c runs, or null when it runs none.
const Word* shellCommandString(const std::vector<Word>& argv) {
  bool commandString = false;
  for (size_t i = 1; i < argv.size(); ++i) {
    const std::string& word = argv[i].text;
    if (word == "--" || word == "-") return commandString && i + 1 < argv.size() ? &argv[i + 1] : nullptr;
    if (!word.starts_with('-') && !word.starts_with('+')) return commandString ? &argv[i] : nullptr;
    if (listed(kShellValued, word)) {
      ++i;
    } else if (isCommandStringOption(word)) {
      commandString = true;
    }
  }
  return nullptr;
}

// Where the command that `wrapper` runs starts in `argv`: argv.size() or beyond when it runs none
// (`command -v vx` only prints where vx is). env's NAME=value words go into `env`.
size_t wrappedCommand(const Wrapper& wrapper, const std::vector<Word>& argv, Env& env) {
  size_t i = 1;
  for (; i < argv.size(); ++i) {
    const std::string& word = argv[i].text;
    if (word == "--") {
      ++i;
      break;
    }
    const size_t eq = word.find('=');
    if (wrapper.name == "env" && eq != npos && isVariableName(std::string_view(word).substr(0, eq))) {
      Word value = argv[i];
      value.text.erase(0, eq + 1);
      env.insert_or_assign(word.substr(0, eq), std::move(value));
      continue;
    }
    if (!word.starts_with('-') || word == "-") break;
    if (wrapper.name == "command" && onlyLocates(word)) return argv.size();
    if (listed(wrapper.valued, word)) ++i;
  }
  return i + wrapper.operands;
}

void collectScript(std::string_view script, Env& exported, std::vector<ProgramRun>& runs, int nesting);

// The runs of one simple command's words, `env` being what the line sets for it.
void collectWords(std::vector<Word> argv, Env env, Env& exported, std::vector<ProgramRun>& runs,
                  int nesting) {
  for (;;) {
    argv.erase(argv.begin(), std::find_if(argv.begin(), argv.end(),
                                          [](const Word& w) { return !listed(kKeywords, w.text); }));
    if (argv.empty()) return;
    const std::string name = programName(argv[0]);
    if (name == "export") {
      for (size_t i = 1; i < argv.size(); ++i) {
        const size_t eq = argv[i].text.find('=');
        if (eq == 0 || eq == npos) continue;
        Word value = argv[i];
        value.text.erase(0, eq + 1);
        exported.insert_or_assign(argv[i].text.substr(0, eq), std::move(value));
      }
      return;
    }
    if (name == "eval") {
      std::vector<std::string> texts;
      for (size_t i = 1; i < argv.size(); ++i) texts.push_back(argv[i].text);
      collectScript(text::join(texts, " "), env, runs, nesting + 1);
      return;
    }
    if (listed(kShells, name)) {
      const Word* script = shellCommandString(argv);
      if (script && !script->expands) collectScript(script->text, env, runs, nesting + 1);
      return;
    }
    const auto wrapper = std::find_if(std::begin(kWrappers), std::end(kWrappers),
                                      [&](const Wrapper& w) { return w.name == name; });
    if (wrapper == std::end(kWrappers)) {
      runs.push_back({std::move(argv), std::move(env)});
      return;
    }
    const size_t start = wrappedCommand(*wrapper, argv, env);
    if (start >= argv.size()) return;
    argv.erase(argv.begin(), argv.begin() + static_cast<std::ptrdiff_t>(start));
  }
}

// `exported` holds what earlier lines of the script set for the ones after them.
void collectScript(std::string_view script, Env& exported, std::vector<ProgramRun>& runs, int nesting) {
  if (nesting > kMaxNesting) return;
  for (SimpleCommand& cmd : simpleCommands(script)) {
    Env env = exported;
    for (const Assignment& a : cmd.assigns) env.insert_or_assign(a.name, a.value);
    // A line of assignments alone sets them for the rest of the script.
    if (cmd.words.empty()) {
      for (const Assignment& a : cmd.assigns) exported.insert_or_assign(a.name, a.value);
    }
    collectWords(std::move(cmd.words), std::move(env), exported, runs, nesting);
  }
}

}  // namespace

std::vector<ProgramRun> programRuns(std::string_view script) {
  std::vector<ProgramRun> runs;
  Env exported;
  collectScript(script, exported, runs, 0);
  return runs;
}

std::string programName(const Word& word) {
  std::string name = word.text.substr(word.text.rfind('/') + 1);
  if (name.size() >= 4 && text::toLower(std::string_view(name).substr(name.size() - 4)) == ".exe") {
    name.resize(name.size() - 4);
  }
  return name;
}

}  // namespace vx::shellwords
