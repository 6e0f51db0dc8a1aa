// Finding the programs a command line runs, through wrappers, shells, eval and keywords.
#include "shellwords/programs.h"

#include <algorithm>
#include <cstddef>

#include "text/slash_path.h"
#include "text/strings.h"

namespace vx::shellwords {

namespace {

using Env = std::map<std::string, Word, std::less<>>;

constexpr size_t npos = std::string_view::npos;

// A program that runs the rest of its words as a command, or a command string it is given.
struct Wrapper {
  std::string_view name;
  std::string_view valued;              // the options that take the next word as their value
  size_t operands = 0;                  // the operands before the command
  std::string_view commandString = "";  // the options whose value is a script (a short one may be combined)
};
constexpr Wrapper kWrappers[] = {
    {"env", "-u --unset -C --chdir"},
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
    {"doas", "-u -C"},
    {"xargs", "-a --arg-file -d --delimiter -E -I -L -n --max-args -P --max-procs -s --max-chars"},
    {"setsid", ""},
    {"ionice", "-c --class -n --classdata -t"},
    {"taskset", "", 1},
    {"chrt", "-T -P -D", 1},
    {"chroot", "--userspec --groups", 1},
    {"unbuffer", ""},
    {"watch", "-n --interval -d"},
    {"flock", "-w --timeout -E --conflict-exit-code", 1, "-c --command"},
    {"script", "-t -T -I -O -B -E -m --timing --log-in --log-out --log-io --echo --logging-format", 0,
     "-c --command"},
    {"su", "-s --shell -g --group -G --supp-group -w --whitelist-environment", 0, "-c --command"},
    {"runuser", "-u --user -s --shell -g --group -G --supp-group -w --whitelist-environment", 0,
     "-c --command"},
};

// The wrapper called `name`, or nullptr.
const Wrapper* findWrapper(std::string_view name) {
  const auto wrapper = std::find_if(std::begin(kWrappers), std::end(kWrappers),
                                    [&](const Wrapper& w) { return w.name == name; });
  return wrapper == std::end(kWrappers) ? nullptr : wrapper;
}

constexpr std::string_view kShells = "sh bash dash zsh ksh mksh ash";
// GNU parallel's options that take the next word as their value.
constexpr std::string_view kParallelValued =
    "-a --arg-file --arg-sep --arg-file-sep --basefile --bf --block --block-size -C --colsep -d "
    "--delimiter -E --eof --env --halt --halt-on-error -I --joblog -j --jobs -P --max-procs -J --profile "
    "-L --max-lines -n --max-args -N --max-replace-args -s --max-chars --memfree --nice --results --res "
    "--retries --return --rpl -S --sshlogin --sshloginfile --slf --tag-string --tagstring --tmpdir "
    "--timeout --workdir --wd --delay --termseq --transferfile --tf --load --limit --ssh --header "
    "--filter --group-by --template --recstart --recend --id --semaphorename --semaphoretimeout --st "
    "--compress-program --decompress-program --ctagstring --minversion --trim";
constexpr std::string_view kShellValued = "-o +o -O +O --rcfile --init-file";
// How often a line is read again for the aliases it defines, at most.
constexpr int kMaxReadings = 3;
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

// `-c`, `-lc`, `-qc`: short options combined with the one that takes a command string.
bool hasShortC(std::string_view word) {
  const std::string_view letters = word.substr(std::min<size_t>(1, word.size()));
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  return word.starts_with('-') && !word.starts_with("--") && letters.find('c') != npos &&
         std::all_of(letters.begin(), letters.end(), letter);
}

Word withText(Word word, size_t from) {
  word.text.erase(0, from);
  word.plain -= std::min(word.plain, from);
  word.literal -= std::min(word.literal, from);
  return word;
}

// A word whose text is known only when it runs and that may be any number of words: what a
// launcher adds to the command it runs.
Word unknownWords(std::string text) {
  Word word;
  word.text = std::move(text);
  word.expands = word.splits = true;
  return word;
}

// Reads command lines into runs, following the programs that run others.
class Reader {
 public:
  Reader(std::vector<ProgramRun>& runs, Aliases& aliases) : runs_(runs), aliases_(aliases) {}

  // `exported` holds what earlier lines of the script set for the ones after them.
  void readScript(std::string_view script, Env& exported, int nesting);

 private:
  void readWords(std::vector<Word> argv, Env env, Env& exported, int nesting);
  bool readShell(const std::vector<Word>& argv, const Env& env, int nesting);
  void readFind(const std::vector<Word>& argv, const Env& env, Env& exported, int nesting);
  size_t wrappedCommand(const Wrapper& wrapper, std::vector<Word>& argv, Env& env, int nesting);
  bool readCommandString(const Wrapper& wrapper, const std::vector<Word>& argv, size_t i, const Env& env,
                         int nesting);
  void readParallel(const std::vector<Word>& argv, const Env& env, int nesting);
  void readInputScript(const Env& env, int nesting, std::string_view reader);
  void readScriptFile(const Word& file, const Env& env, int nesting);
  std::optional<Word> pipedScript(size_t from) const;
  void unseen(std::string why) { runs_.push_back({{}, {}, std::move(why)}); }

  std::vector<ProgramRun>& runs_;
  Aliases& aliases_;
  // The commands of the script being read, and the one being read, for its stdin.
  const std::vector<SimpleCommand>* commands_ = nullptr;
  size_t current_ = 0;
};

void Reader::readScript(std::string_view script, Env& exported, int nesting) {
  if (nesting > kMaxNesting) return unseen("a script nested deeper than the hook reads");
  const std::vector<SimpleCommand> cmds = simpleCommands(script, aliases_);
  const auto* outer = commands_;
  const size_t outerCurrent = current_;
  commands_ = &cmds;
  for (current_ = 0; current_ < cmds.size(); ++current_) {
    const SimpleCommand& cmd = cmds[current_];
    if (cmd.unread) {
      unseen("substitutions nested deeper than the hook reads");
      continue;
    }
    Env env = exported;
    for (const Assignment& a : cmd.assigns) env.insert_or_assign(a.name, a.value);
    // A line of assignments alone sets them for the rest of the script.
    if (cmd.words.empty()) {
      for (const Assignment& a : cmd.assigns) exported.insert_or_assign(a.name, a.value);
    }
    readWords(cmd.words, std::move(env), exported, nesting);
  }
  commands_ = outer;
  current_ = outerCurrent;
}

// The script that the command at `from` writes: echo's and printf's words, cat's here-document.
std::optional<Word> Reader::pipedScript(size_t from) const {
  const SimpleCommand& source = (*commands_)[from];
  if (source.words.empty()) return std::nullopt;
  const std::string name = programName(source.words[0]);
  if (name == "cat" && source.words.size() == 1 && source.input) return source.input;
  if (name != "echo" && name != "printf") return std::nullopt;
  Word script;
  for (size_t i = 1; i < source.words.size(); ++i) {
    const Word& w = source.words[i];
    if (name == "echo" && i == 1 && (w.text == "-e" || w.text == "-n" || w.text == "-ne")) continue;
    script.expands = script.expands || w.expands;
    script.text += (script.text.empty() ? "" : " ") + w.text;
  }
  // Both may turn "\n" into a line break; reading it as one misses no command.
  script.text = text::replaceAll(script.text, "\\n", "\n");
  return script;
}

// A shell: its -c script, or the script on its standard input. Says whether `argv` runs a shell.
bool Reader::readShell(const std::vector<Word>& argv, const Env& env, int nesting) {
  if (!listed(kShells, programName(argv[0]))) return false;
  bool commandString = false;
  for (size_t i = 1; i < argv.size(); ++i) {
    const std::string& word = argv[i].text;
    const bool operand = word == "--" || word == "-" || (!word.starts_with('-') && !word.starts_with('+'));
    if (operand) {
      const size_t script = word == "--" || word == "-" ? i + 1 : i;
      Env scriptEnv = env;
      if (commandString && script < argv.size()) readScript(argv[script].text, scriptEnv, nesting + 1);
      if (!commandString && script < argv.size()) readScriptFile(argv[script], env, nesting);
      if (commandString || word != "-") return true;
      break;
    }
    if (listed(kShellValued, word)) {
      ++i;
    } else if (hasShortC(word)) {
      commandString = true;
    }
  }
  readInputScript(env, nesting, "a shell");
  return true;
}

// The script on the standard input of the command being read, which `reader` runs: its
// here-document or here-string, or what echo, printf or cat pipe into it.
void Reader::readInputScript(const Env& env, int nesting, std::string_view reader) {
  const SimpleCommand& cmd = (*commands_)[current_];
  std::optional<Word> script = cmd.input;
  if (!script && cmd.pipedFrom) {
    script = pipedScript(*cmd.pipedFrom);
    if (!script) return unseen("a script piped into " + std::string(reader) + " from another program");
  }
  Env scriptEnv = env;
  if (script) readScript(script->text, scriptEnv, nesting + 1);
}

// A script file that a shell, `source` or `.` runs. Standard input, and one that a process
// substitution writes, are read when echo, printf or cat writes them; another file runs what it
// holds, beyond what a command line shows.
void Reader::readScriptFile(const Word& file, const Env& env, int nesting) {
  if (!file.expands && listed("/dev/stdin /dev/fd/0 /proc/self/fd/0", file.text))
    return readInputScript(env, nesting, "a shell");
  if (!file.process) return;
  std::optional<Word> script = file.producer ? pipedScript(*file.producer) : std::nullopt;
  if (!script) return unseen("a script that another program writes");
  Env scriptEnv = env;
  readScript(script->text, scriptEnv, nesting + 1);
}

// GNU parallel (and its `sem`): the words before its first argument separator (":::", "::::",
// ":::+", "::::+") are a command it hands to a shell with arguments appended, which "$@" stands for
// here; they may be anything, --yes too. Without a command, each argument, or each line on its
// standard input, is a command line of its own.
void Reader::readParallel(const std::vector<Word>& argv, const Env& env, int nesting) {
  std::string argSep = ":::", fileSep = "::::";
  size_t i = 1;
  for (; i < argv.size(); ++i) {
    const std::string& word = argv[i].text;
    if (word == "--") {
      ++i;
      break;
    }
    if (!word.starts_with('-') || word == "-") break;
    if ((word == "--arg-sep" || word == "--arg-file-sep") && i + 1 < argv.size()) {
      // A separator known only when it runs matches no word: all of them are then the command.
      (word == "--arg-sep" ? argSep : fileSep) = argv[i + 1].expands ? "" : argv[i + 1].text;
    }
    if (listed(kParallelValued, word)) ++i;
  }
  const auto separator = [&](const Word& w) {
    return !argSep.empty() && (w.text == argSep || w.text == argSep + "+" ||
                               (!fileSep.empty() && (w.text == fileSep || w.text == fileSep + "+")));
  };
  std::vector<std::string> command;
  for (; i < argv.size() && !separator(argv[i]); ++i) command.push_back(argv[i].text);
  Env scriptEnv = env;
  if (!command.empty()) return readScript(text::join(command, " ") + " \"$@\"", scriptEnv, nesting + 1);
  // Without a command, a job is one argument of each group, joined: known only when it runs.
  unseen("commands that parallel joins from its arguments");
  for (; i < argv.size(); ++i) {
    if (!separator(argv[i])) readScript(argv[i].text, scriptEnv, nesting + 1);
  }
  readInputScript(env, nesting, "parallel");
}

// find's -exec, -execdir, -ok and -okdir commands, each up to its ";" or "+", with "{}" a path
// known only when it runs.
void Reader::readFind(const std::vector<Word>& argv, const Env& env, Env& exported, int nesting) {
  for (size_t i = 1; i < argv.size(); ++i) {
    if (!listed("-exec -execdir -ok -okdir", argv[i].text)) continue;
    std::vector<Word> command;
    for (++i; i < argv.size() && argv[i].text != ";" && argv[i].text != "+"; ++i) {
      command.push_back(argv[i]);
      if (command.back().text == "{}") command.back().expands = true, command.back().literal = 0;
    }
    if (!command.empty()) readWords(std::move(command), env, exported, nesting);
  }
}

// Where the command that `wrapper` runs starts in `argv`: argv.size() or beyond when it runs none
// (`command -v vx` only prints where vx is). env's NAME=value words go into `env`; `env -S`'s
// string is split into the words it stands for; a command string is read as a script.
size_t Reader::wrappedCommand(const Wrapper& wrapper, std::vector<Word>& argv, Env& env, int nesting) {
  size_t i = 1;
  for (; i < argv.size(); ++i) {
    const std::string word = argv[i].text;
    if (word == "--") {
      ++i;
      break;
    }
    const size_t eq = word.find('=');
    if (wrapper.name == "env" && eq != npos && isVariableName(std::string_view(word).substr(0, eq))) {
      env.insert_or_assign(word.substr(0, eq), withText(argv[i], eq + 1));
      continue;
    }
    if (wrapper.name == "env" && (word == "-S" || word == "--split-string" || word.starts_with("-S") ||
                                  word.starts_with("--split-string="))) {
      const bool inValue = word.size() > 2 && word != "--split-string";
      const size_t at = inValue ? i : i + 1;
      if (at >= argv.size()) return argv.size();
      const Word split = inValue ? withText(argv[at], word.starts_with("-S") ? 2 : eq + 1) : argv[at];
      std::vector<Word> words;
      for (const SimpleCommand& cmd : simpleCommands(split.text, aliases_)) {
        for (const Assignment& a : cmd.assigns) env.insert_or_assign(a.name, a.value);
        words.insert(words.end(), cmd.words.begin(), cmd.words.end());
      }
      argv.erase(argv.begin() + static_cast<std::ptrdiff_t>(i),
                 argv.begin() + static_cast<std::ptrdiff_t>(at) + 1);
      argv.insert(argv.begin() + static_cast<std::ptrdiff_t>(i), words.begin(), words.end());
      --i;
      continue;
    }
    if (!word.starts_with('-') || word == "-") break;
    if (wrapper.name == "command" && onlyLocates(word)) return argv.size();
    if (readCommandString(wrapper, argv, i, env, nesting)) return argv.size();
    if (listed(wrapper.valued, word)) ++i;
  }
  // `flock FILE -c 'command'`: the command string may follow the operands too.
  const size_t start = i + wrapper.operands;
  if (start < argv.size() && readCommandString(wrapper, argv, start, env, nesting)) return argv.size();
  return start;
}

// When argv[i] is an option of `wrapper` that gives it a script to run (`-c 'command'`,
// `--command=…`, combined short options ending in c), reads that script; says whether it was one.
bool Reader::readCommandString(const Wrapper& wrapper, const std::vector<Word>& argv, size_t i,
                               const Env& env, int nesting) {
  const std::string& word = argv[i].text;
  const size_t eq = word.find('=');
  const bool longString = listed(wrapper.commandString, word.substr(0, eq));
  if (!longString && (wrapper.commandString.empty() || !hasShortC(word))) return false;
  const bool inValue = longString && eq != npos;
  Env scriptEnv = env;
  if (inValue) {
    readScript(word.substr(eq + 1), scriptEnv, nesting + 1);
  } else if (i + 1 < argv.size()) {
    readScript(argv[i + 1].text, scriptEnv, nesting + 1);
  }
  return true;
}

// The runs of one simple command's words, `env` being what the line sets for it.
void Reader::readWords(std::vector<Word> argv, Env env, Env& exported, int nesting) {
  if (nesting > kMaxNesting) return unseen("a command nested deeper than the hook reads");
  for (;;) {
    argv.erase(argv.begin(),
               std::find_if(argv.begin(), argv.end(), [](const Word& w) { return !isReservedWord(w.text); }));
    if (argv.empty()) return;
    const std::string name = programName(argv[0]);
    if (name == "coproc") {
      // `coproc NAME { …; }` names the coprocess; `coproc command …` does not.
      argv.erase(argv.begin(), argv.begin() + (argv.size() > 2 && argv[2].text == "{" ? 2 : 1));
      continue;
    }
    if (name == "export") {
      for (size_t i = 1; i < argv.size(); ++i) {
        const size_t eq = argv[i].text.find('=');
        if (eq == 0 || eq == npos) continue;
        exported.insert_or_assign(argv[i].text.substr(0, eq), withText(argv[i], eq + 1));
      }
      return;
    }
    if (name == "eval") {
      std::vector<std::string> texts;
      for (size_t i = 1; i < argv.size(); ++i) texts.push_back(argv[i].text);
      return readScript(text::join(texts, " "), env, nesting + 1);
    }
    if (name == "trap") {
      // Its action is a script the shell runs later, on a signal or at its exit.
      size_t i = 1;
      while (i < argv.size() && argv[i].text.starts_with('-') && argv[i].text != "-") {
        if (argv[i++].text == "--") break;
      }
      Env scriptEnv = env;
      if (i < argv.size()) readScript(argv[i].text, scriptEnv, nesting + 1);
      return;
    }
    if (name == "parallel" || name == "sem") return readParallel(argv, env, nesting);
    if ((name == "source" || name == ".") && argv.size() > 1) {
      readScriptFile(argv[argv[1].text == "--" && argv.size() > 2 ? 2 : 1], env, nesting);
      return;
    }
    if (name == "find") {
      readFind(argv, env, exported, nesting + 1);
      runs_.push_back({std::move(argv), std::move(env), {}});
      return;
    }
    if (readShell(argv, env, nesting)) return;
    const Wrapper* wrapper = findWrapper(name);
    if (!wrapper) break;
    const size_t start = wrappedCommand(*wrapper, argv, env, nesting);
    if (start >= argv.size()) return;
    argv.erase(argv.begin(), argv.begin() + static_cast<std::ptrdiff_t>(start));
    // xargs adds words from its standard input; watch runs its words as one script.
    if (wrapper->name == "xargs") argv.push_back(unknownWords("<arguments from standard input>"));
    if (wrapper->name == "watch") {
      std::vector<std::string> texts;
      for (const Word& w : argv) texts.push_back(w.text);
      return readScript(text::join(texts, " "), env, nesting + 1);
    }
  }
  // A program this reader does not know may still launch its later words: the first one that
  // names a shell, a wrapper or eval is read as the command it would run.
  for (size_t i = 1; i < argv.size(); ++i) {
    const std::string later = programName(argv[i]);
    const bool runner = later == "eval" || later == "find" || listed(kShells, later) || findWrapper(later);
    if (!runner || argv[i].expands) continue;
    readWords({argv.begin() + static_cast<std::ptrdiff_t>(i), argv.end()}, env, exported, nesting + 1);
    break;
  }
  runs_.push_back({std::move(argv), std::move(env), {}});
}

}  // namespace

std::vector<ProgramRun> programRuns(std::string_view script) {
  // An alias may be defined where the first reading meets it late (in an eval, in another alias):
  // the line is read again with the aliases found until no reading adds any. Past a few readings,
  // any command word may be an alias.
  Aliases aliases;
  for (int reading = 0;; ++reading) {
    std::vector<ProgramRun> runs;
    Env exported;
    const Aliases before = aliases;
    aliases.expanded = 0;
    Reader(runs, aliases).readScript(script, exported, 0);
    if (aliases == before || reading > kMaxReadings) return runs;
    if (reading == kMaxReadings) aliases.anyName = true;
  }
}

std::string programName(const Word& word) {
  std::string name(text::lastPathElement(word.text));
  if (name.size() >= 4 && text::toLower(std::string_view(name).substr(name.size() - 4)) == ".exe") {
    name.resize(name.size() - 4);
  }
  return name;
}

}  // namespace vx::shellwords
