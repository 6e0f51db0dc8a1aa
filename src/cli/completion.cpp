// Completion scripts for bash, zsh, fish and PowerShell, written from a static table of the
// command tree: the shell works out the command path from the words typed so far itself.
#include "cli/completion.h"

#include <fmt/format.h>

namespace vx::cli {

namespace {

// Turns a command tree into the text of a completion script. completionScript() picks the writer
// for a shell; each writer calls table(), where collect() flattens the tree into one row per shown
// command, then prints the rows as lookup tables followed by shell code that searches them. The
// rows are keyed by the full command path, and the shell code rebuilds that key by appending each
// subcommand word after one space, so both sides have to form it alike. Names and help texts in
// the tables pass through the quoting function of the shell in question.
struct CompletionFlag {
  std::string word;  // "--offset" or "-o"
  std::string name;  // long name, for fish
  char shorthand = 0;
  bool takesValue = false;
  bool fileValue = false;  // the value is a file name (text flags)
  std::string help;
};

// One row of the table, keyed by `path`. The pairs hold a name and a one-line help text. A row
// with subcommands never has fileArgs set, so the scripts can try subcommands, then argWords, then
// files, and stop at the first that applies.
struct CompletionPath {
  std::string path;  // "vx read file"
  std::vector<std::pair<std::string, std::string>> subcommands;
  std::vector<CompletionFlag> flags;  // long and short forms, one entry each
  bool fileArgs = false;              // runnable leaf that takes arguments: they complete as files
  // Words offered for the first argument: the command names, for `help`.
  std::vector<std::pair<std::string, std::string>> argWords;
};

// Text without a line break is taken whole, since find() then gives npos. Trailing blanks go too,
// including the carriage return of a CRLF text: "Read a file. \r\nMore" becomes "Read a file.".
std::string firstLine(const std::string& s) {
  std::string line = s.substr(0, s.find('\n'));
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t')) line.pop_back();
  return line;
}

// The subcommands completion offers: those help lists.
std::vector<const Command*> shownCommands(const Command& command) {
  std::vector<const Command*> shown;
  for (const Command* c : command.sortedCommands()) {
    // isAvailable() is false for the built-in help command, so it is let in by name; the test of
    // `hidden` comes first and still applies to it.
    if (!c->hidden && (c->isAvailable() || c->name() == "help")) shown.push_back(c);
  }
  return shown;
}

// Whether the argument rule lets `command` take any argument at all. The rule is opaque, so it
// is asked about a few argument counts.
bool takesArguments(const Command& command) {
  // A command without a rule accepts any arguments.
  if (!command.args) return true;
  std::vector<std::string> probe;
  // The probe grows by one word each round, and a false result from the rule means it has no
  // objection. A rule of exactly two arguments fails at n = 1 and passes at n = 2, so the answer
  // is true; one that wants five or more fails all four rounds and counts as taking none.
  for (int n = 1; n <= 4; ++n) {
    probe.emplace_back("x");
    if (!command.args(command, probe)) return true;
  }
  return false;
}

// Appends the row of `command`, then those of its shown subcommands, so a parent's row comes
// before its children's. A command left out by shownCommands() takes its whole subtree with it.
void collect(const Command& command, const std::string& path, std::vector<CompletionPath>& out) {
  CompletionPath entry;
  entry.path = path;
  const std::vector<const Command*> below = shownCommands(command);
  for (const Command* c : below) entry.subcommands.emplace_back(c->name(), firstLine(c->shortHelp));
  std::vector<const Flag*> flags = command.localFlags();
  // inheritedFlags() has already dropped the names this command defines itself, so appending it
  // lists no long name twice.
  for (const Flag* f : command.inheritedFlags()) flags.push_back(f);
  for (const Flag* f : flags) {
    CompletionFlag flag;
    flag.name = f->name;
    flag.shorthand = f->shorthand;
    // This decides whether the scripts skip the word after the flag. A boolean stands alone, so
    // the word after it is still read as a subcommand or an argument.
    flag.takesValue = f->kind != FlagKind::Bool;
    // Text flags are taken to hold file names. Int and Double flags take a value as well, but the
    // bash, zsh and fish scripts offer nothing for it.
    flag.fileValue = f->kind == FlagKind::String;
    flag.help = firstLine(command.flagHelp(*f));
    flag.word = "--" + f->name;
    // push_back copies the entry, so the same object can be given the short word and added again:
    // a flag "offset" with letter 'o' yields "--offset" and "-o", alike in all other fields.
    entry.flags.push_back(flag);
    if (f->shorthand) {
      flag.word = std::string("-") + f->shorthand;
      entry.flags.push_back(flag);
    }
  }
  // Only a "help" directly below the root counts. The root itself has a null parent, so it never
  // matches, whatever its name.
  const bool isHelp = command.name() == "help" && command.parent() == &command.root();
  if (isHelp) {
    // The words are the root's shown commands, which include `help` itself. Deeper commands are
    // not offered after `help`.
    for (const Command* c : shownCommands(command.root()))
      entry.argWords.emplace_back(c->name(), firstLine(c->shortHelp));
  }
  // Where there are subcommands, the first word is completed from them, so files are offered only
  // at a leaf. `help` is left out because its arguments are command names.
  entry.fileArgs = command.runnable() && entry.subcommands.empty() && !isHelp && takesArguments(command);
  // From here on `entry` is moved from; the recursion uses only `below` and `path`, which do not
  // belong to it.
  out.push_back(std::move(entry));
  for (const Command* c : below) collect(*c, path + " " + c->name(), out);
}

std::vector<CompletionPath> table(const Command& root) {
  std::vector<CompletionPath> paths;
  // The first key is the bare root name, the same text each script puts into its path variable
  // before reading any words. If the two differed, no row would be found.
  collect(root, root.name(), paths);
  return paths;
}

// Makes a name usable inside a shell function name: "my-tool" becomes "my_tool". The cast is
// needed because isalnum() is undefined for negative char values, which bytes above 127 can be.
std::string identifier(const std::string& name) {
  std::string id;
  for (char c : name) id += std::isalnum(static_cast<unsigned char>(c)) || c == '_' ? c : '_';
  return id;
}

// Single quotes for bash and zsh: a quote inside becomes '\''.
std::string shQuote(const std::string& s) {
  std::string out = "'";
  // A backslash does not escape inside single quotes here, so the string is closed, an escaped
  // quote is added outside it, and a new string is opened: it's becomes 'it'\''s'.
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Single quotes for fish, where a backslash escapes a quote or a backslash.
std::string fishQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

// Single quotes for PowerShell: every kind of single quote mark inside is doubled, because
// PowerShell also ends a single-quoted string at the typographic ones.
std::string psQuote(const std::string& s) {
  std::string out = "'";
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\'') {
      out += "''";
    } else if (s.compare(i, 2, "\xE2\x80") == 0 && i + 2 < s.size() &&
               static_cast<unsigned char>(s[i + 2]) >= 0x98 && static_cast<unsigned char>(s[i + 2]) <= 0x9B) {
      // The marks U+2018 to U+201B are the UTF-8 bytes E2 80 98 to E2 80 9B. All three bytes are
      // doubled as a unit, and the loop's own increment adds the third step past them.
      out += s.substr(i, 3) + s.substr(i, 3);
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out + "'";
}

// The separator is one space and words are not quoted here. Callers either pass words already
// quoted, as for zsh arrays, or quote the joined result as one string, as for bash.
std::string joinWords(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

std::vector<std::string> subcommandNames(const CompletionPath& p) {
  std::vector<std::string> names;
  for (const auto& [name, help] : p.subcommands) names.push_back(name);
  return names;
}

// The two filters narrow the list: false, false gives every flag word; true, false those that take
// a value; true, true those whose value is a file. Long and short forms are separate entries, so a
// match on either spelling works.
std::vector<std::string> flagWords(const CompletionPath& p, bool valueOnly, bool fileOnly) {
  std::vector<std::string> words;
  for (const CompletionFlag& f : p.flags) {
    if ((valueOnly && !f.takesValue) || (fileOnly && !f.fileValue)) continue;
    words.push_back(f.word);
  }
  return words;
}

// Every line begins with "#", which is a comment in all four shells.
std::string header(const char* shell, const std::string& name) {
  return fmt::format(
      "# {} completion for {}\n#\n# A static table of the commands and flags of {}: completing never runs "
      "the program.\n",
      shell, name, name);
}

// ---- bash ----

std::string bashScript(const Command& root) {
  // The helpers return their lists through variables such as __vx_words. The main function
  // declares these local, and bash's dynamic scoping lets the helpers it calls write to them, so
  // nothing leaks into the user's session. This script carries no descriptions.
  const std::string name = root.name();
  const std::string fn = "_" + identifier(name);
  const std::string p = "_" + fn + "_";  // helper prefix: "__vx_"
  const std::vector<CompletionPath> paths = table(root);

  std::string s = header("bash", name) + "\n";

  s += p + "subcommands() {\n    case \"$1\" in\n";
  for (const CompletionPath& path : paths) {
    if (path.subcommands.empty()) continue;
    s += fmt::format("        {}) {}words={} ;;\n", shQuote(path.path), p,
                     shQuote(joinWords(subcommandNames(path))));
  }
  // The default arm has to clear the list: one variable serves all helpers in turn, and a path
  // without a row would otherwise keep the words of the previous call.
  s += fmt::format("        *) {}words='' ;;\n    esac\n}}\n\n", p);

  s += "# Words for the first argument.\n";
  s += p + "arg_words() {\n    case \"$1\" in\n";
  for (const CompletionPath& path : paths) {
    if (path.argWords.empty()) continue;
    std::vector<std::string> names;
    for (const auto& [word, help] : path.argWords) names.push_back(word);
    s += fmt::format("        {}) {}words={} ;;\n", shQuote(path.path), p, shQuote(joinWords(names)));
  }
  s += fmt::format("        *) {}words='' ;;\n    esac\n}}\n\n", p);

  s += p + "flags() {\n    case \"$1\" in\n";
  for (const CompletionPath& path : paths) {
    // No test for an empty list is needed here, since every command has at least a help flag, its
    // own or the built-in one.
    s += fmt::format("        {}) {}words={} ;;\n", shQuote(path.path), p,
                     shQuote(joinWords(flagWords(path, false, false))));
  }
  s += fmt::format("        *) {}words='' ;;\n    esac\n}}\n\n", p);

  s += "# Flags that take a value; the values of those in " + p + "file_words are file names.\n";
  s += p + "value_flags() {\n    case \"$1\" in\n";
  for (const CompletionPath& path : paths) {
    const std::vector<std::string> values = flagWords(path, true, false);
    if (values.empty()) continue;
    // One arm fills both lists, the second a subset of the first. The walk needs the first to know
    // which words to skip, and the second to decide whether a value completes as a file.
    s += fmt::format("        {}) {}words={}; {}file_words={} ;;\n", shQuote(path.path), p,
                     shQuote(joinWords(values)), p, shQuote(joinWords(flagWords(path, true, true))));
  }
  s += fmt::format("        *) {}words=''; {}file_words='' ;;\n    esac\n}}\n\n", p, p);

  s += "# Commands whose arguments are file names.\n";
  s += p + "file_args() {\n    case \"$1\" in\n";
  for (const CompletionPath& path : paths) {
    if (path.fileArgs) s += fmt::format("        {}) return 0 ;;\n", shQuote(path.path));
  }
  // This helper answers by exit status: a listed path returns 0 and all others fall through to 1.
  // The text is a plain literal and not a fmt template, so its brace is single, while templates
  // need doubled ones.
  s += "    esac\n    return 1\n}\n\n";

  // The spaces around both sides make it match whole words: in "--offset -o" the word "-o" is
  // found but "--off" is not. Quoting $2 keeps pattern characters in it literal.
  s += p + "has_word() {\n    [[ \" $1 \" == *\" $2 \"* ]]\n}\n\n";

  // The loop reads only words before the cursor, but skipping a value can carry `i` past it, and
  // that is how a value under the cursor is recognised. With `vx read --offset` typed and the
  // cursor on word 3, the flag at i = 2 raises i to 3 and the loop to 4, and 4 > 3. One word later
  // i stops at 4 and is not greater. The test of $cur against "=" covers a cursor still on the
  // separate "=" word, where there is no value to complete yet.
  s += fmt::format(R"(# Completes from the command path reached by the words before the cursor: flag words are
# skipped with their values, the first word that is not a subcommand is an argument.
{fn}() {{
    local cur="${{COMP_WORDS[COMP_CWORD]}}"
    local cmdpath={root} word value_flag='' i nargs=0 dashdash=0
    local {p}words {p}file_words
    COMPREPLY=()
    for ((i = 1; i < COMP_CWORD; i++)); do
        word="${{COMP_WORDS[i]}}"
        if ((dashdash)); then
            nargs=$((nargs + 1))
            continue
        fi
        case "$word" in
            --)
                dashdash=1 ;;
            -)
                nargs=$((nargs + 1)) ;;
            -*)
                {p}value_flags "$cmdpath"
                if [[ "${{COMP_WORDS[i+1]}}" == "=" ]]; then
                    # bash splits "--flag=value" at "=": skip the "=" and the value.
                    value_flag="$word"
                    i=$((i + 2))
                elif [[ "$word" != *=* ]] && {p}has_word "${p}words" "$word"; then
                    value_flag="$word"
                    i=$((i + 1))
                fi ;;
            *)
                if ((nargs == 0)); then
                    {p}subcommands "$cmdpath"
                    if {p}has_word "${p}words" "$word"; then
                        cmdpath="$cmdpath $word"
                        continue
                    fi
                fi
                nargs=$((nargs + 1)) ;;
        esac
    done
    if ((i > COMP_CWORD)); then
        # The word under the cursor is the value of $value_flag.
        {p}value_flags "$cmdpath"
        if [[ "$cur" != "=" ]] && {p}has_word "${p}file_words" "$value_flag"; then
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        fi
        return 0
    fi
    if [[ "$cur" == -* ]] && ((!dashdash)); then
        {p}flags "$cmdpath"
        mapfile -t COMPREPLY < <(compgen -W "${p}words" -- "$cur")
        return 0
    fi
    if ((nargs == 0 && !dashdash)); then
        {p}subcommands "$cmdpath"
        [[ -n "${p}words" ]] || {p}arg_words "$cmdpath"
        if [[ -n "${p}words" ]]; then
            mapfile -t COMPREPLY < <(compgen -W "${p}words" -- "$cur")
            return 0
        fi
    fi
    if {p}file_args "$cmdpath"; then
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    fi
    return 0
}}

complete -F {fn} {name}
)",
                   fmt::arg("fn", fn), fmt::arg("p", p), fmt::arg("root", shQuote(name)),
                   fmt::arg("name", shQuote(name)));
  return s;
}

// ---- zsh ----

std::string zshEntry(const std::string& word, const std::string& help, bool descriptions) {
  // _describe splits an entry at its first unescaped colon, so colons and backslashes in the word
  // are escaped while the help after it can stay as it is: word "a:b" with help "Do" gives
  // 'a\:b:Do'. Without help no colon is added and the entry is the word alone.
  std::string escaped;
  for (char c : word) {
    if (c == ':' || c == '\\') escaped += '\\';
    escaped += c;
  }
  return shQuote(descriptions && !help.empty() ? escaped + ":" + help : escaped);
}

std::string zshScript(const Command& root, bool descriptions) {
  const std::string name = root.name();
  const std::string fn = "_" + identifier(name);
  const std::string p = "_" + fn + "_";
  const std::vector<CompletionPath> paths = table(root);

  // "#compdef" has to be the first line for compinit to recognise the file when it lies in fpath.
  // The compdef call after it registers the function when the script is sourced instead.
  std::string s =
      "#compdef " + name + "\ncompdef " + fn + " " + shQuote(name) + "\n\n" + header("zsh", name) + "\n";

  s += p + "subcommands() {\n    case $1 in\n";
  for (const CompletionPath& path : paths) {
    if (path.subcommands.empty()) continue;
    std::vector<std::string> entries;
    for (const auto& [sub, help] : path.subcommands) entries.push_back(zshEntry(sub, help, descriptions));
    // Each entry is quoted on its own and becomes one array element, because descriptions contain
    // spaces; the single joined string of the bash script would break them apart.
    s += fmt::format("        ({}) {}list=({}) ;;\n", shQuote(path.path), p, joinWords(entries));
  }
  s += fmt::format("        (*) {}list=() ;;\n    esac\n}}\n\n", p);

  s += "# Words for the first argument.\n";
  s += p + "arg_words() {\n    case $1 in\n";
  for (const CompletionPath& path : paths) {
    if (path.argWords.empty()) continue;
    std::vector<std::string> entries;
    for (const auto& [word, help] : path.argWords) entries.push_back(zshEntry(word, help, descriptions));
    s += fmt::format("        ({}) {}list=({}) ;;\n", shQuote(path.path), p, joinWords(entries));
  }
  s += fmt::format("        (*) {}list=() ;;\n    esac\n}}\n\n", p);

  s += p + "flags() {\n    case $1 in\n";
  for (const CompletionPath& path : paths) {
    std::vector<std::string> entries;
    for (const CompletionFlag& f : path.flags) entries.push_back(zshEntry(f.word, f.help, descriptions));
    s += fmt::format("        ({}) {}list=({}) ;;\n", shQuote(path.path), p, joinWords(entries));
  }
  s += fmt::format("        (*) {}list=() ;;\n    esac\n}}\n\n", p);

  s += "# Flags that take a value; the values of those in " + p + "file_list are file names.\n";
  s += p + "value_flags() {\n    case $1 in\n";
  for (const CompletionPath& path : paths) {
    const std::vector<std::string> values = flagWords(path, true, false);
    if (values.empty()) continue;
    std::vector<std::string> quoted, files;
    // These words carry no descriptions, because the script compares them with the typed word
    // exactly. The subcommand entries do carry them, so there the script cuts each at its colon
    // before comparing.
    for (const std::string& v : values) quoted.push_back(shQuote(v));
    for (const std::string& v : flagWords(path, true, true)) files.push_back(shQuote(v));
    s += fmt::format("        ({}) {}list=({}); {}file_list=({}) ;;\n", shQuote(path.path), p,
                     joinWords(quoted), p, joinWords(files));
  }
  s += fmt::format("        (*) {}list=(); {}file_list=() ;;\n    esac\n}}\n\n", p, p);

  s += "# Commands whose arguments are file names.\n";
  s += p + "file_args() {\n    case $1 in\n";
  for (const CompletionPath& path : paths) {
    if (path.fileArgs) s += fmt::format("        ({}) return 0 ;;\n", shQuote(path.path));
  }
  s += "    esac\n    return 1\n}\n\n";

  // zsh counts words from 1, so the loop starts at 2 to pass the program name. As in bash, `i`
  // beyond the cursor means a value is being typed: with the cursor on word 4 after `vx read
  // --offset`, i goes from 3 to 4 and then to 5. The pattern -*=* has to come before -*, since
  // "--flag=value" stays one word here and no further word may be skipped. The (Ie) subscript
  // looks for an exact element and gives 0 when there is none; `+=` adds because the counters are
  // declared as integers.
  s += fmt::format(R"(# Completes from the command path reached by the words before the cursor: flag words are
# skipped with their values, the first word that is not a subcommand is an argument.
{fn}() {{
    local cmdpath={root} word value_flag='' cur=${{words[CURRENT]}}
    local -i i nargs=0 dashdash=0
    local -a {p}list {p}file_list {p}names
    for ((i = 2; i < CURRENT; i++)); do
        word=${{words[i]}}
        if ((dashdash)); then
            nargs+=1
            continue
        fi
        case $word in
            (--) dashdash=1 ;;
            (-) nargs+=1 ;;
            (-*=*) ;;
            (-*)
                {p}value_flags $cmdpath
                if ((${{{p}list[(Ie)$word]}})); then
                    value_flag=$word
                    i+=1
                fi ;;
            (*)
                if ((nargs == 0)); then
                    {p}subcommands $cmdpath
                    {p}names=("${{(@){p}list%%:*}}")
                    if ((${{{p}names[(Ie)$word]}})); then
                        cmdpath="$cmdpath $word"
                        continue
                    fi
                fi
                nargs+=1 ;;
        esac
    done
    if ((i > CURRENT)); then
        # The word under the cursor is the value of $value_flag.
        {p}value_flags $cmdpath
        if ((${{{p}file_list[(Ie)$value_flag]}})); then
            _files
            return
        fi
        return 1
    fi
    if [[ $cur == -* ]] && ((!dashdash)); then
        {p}flags $cmdpath
        _describe -t flags 'flag' {p}list
        return
    fi
    if ((nargs == 0 && !dashdash)); then
        {p}subcommands $cmdpath
        (($#{p}list)) || {p}arg_words $cmdpath
        if (($#{p}list)); then
            _describe -t commands 'command' {p}list
            return
        fi
    fi
    if {p}file_args $cmdpath; then
        _files
        return
    fi
    return 1
}}

# Loaded from fpath, this file is the body of {fn}: define everything, then complete.
if [ "$funcstack[1]" = "{fn}" ]; then
    {fn} "$@"
fi
)",
                   fmt::arg("fn", fn), fmt::arg("p", p), fmt::arg("root", shQuote(name)));
  return s;
}

// ---- fish ----

std::string fishScript(const Command& root, bool descriptions) {
  const std::string name = root.name();
  const std::string p = "__" + identifier(name) + "_";
  const std::vector<CompletionPath> paths = table(root);
  // Each word gets a leading space, so the result can directly follow the printf format. The
  // generated helpers print one word per line, which fish splits into list elements in a command
  // substitution.
  auto quotedList = [](const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) out += " " + fishQuote(w);
    return out;
  };

  std::string s = header("fish", name) + "\n";
  s += "function " + p + "subcommands\n    switch $argv[1]\n";
  for (const CompletionPath& path : paths) {
    if (path.subcommands.empty()) continue;
    s += fmt::format("        case {}\n            printf '%s\\n'{}\n", fishQuote(path.path),
                     quotedList(subcommandNames(path)));
  }
  // No default arm is needed: a path without a case prints nothing, and the caller gets an empty
  // list.
  s += "    end\nend\n\n";

  s += "# Flags that take a value.\n";
  s += "function " + p + "value_flags\n    switch $argv[1]\n";
  for (const CompletionPath& path : paths) {
    const std::vector<std::string> values = flagWords(path, true, false);
    if (values.empty()) continue;
    s += fmt::format("        case {}\n            printf '%s\\n'{}\n", fishQuote(path.path),
                     quotedList(values));
  }
  s += "    end\nend\n\n";

  // The state function prints two lines, which the condition function reads as $state[1] and
  // $state[2]. After `vx read a.txt` they are "vx read" and 1, so the condition for 'vx read'
  // holds but fails once "start" is added. commandline -opc leaves out the word under the cursor.
  // The final `complete -f` turns file names off for the whole program, so that later lines can
  // turn them on where they belong.
  s += fmt::format(
      R"(# Prints the command path reached by the words before the cursor and the number of arguments
# among them: flag words are skipped with their values, the first word that is not a
# subcommand is an argument.
function {p}state
    set -l cmdpath {root}
    set -l nargs 0
    set -l skip 0
    set -l dashdash 0
    set -l tokens (commandline -opc)
    for word in $tokens[2..-1]
        if test $skip = 1
            set skip 0
        else if test $dashdash = 1
            set nargs (math $nargs + 1)
        else
            switch $word
                case '--'
                    set dashdash 1
                case '-'
                    set nargs (math $nargs + 1)
                case '-*=*'
                case '-*'
                    if contains -- $word ({p}value_flags $cmdpath)
                        set skip 1
                    end
                case '*'
                    if test $nargs = 0; and contains -- $word ({p}subcommands $cmdpath)
                        set cmdpath "$cmdpath $word"
                    else
                        set nargs (math $nargs + 1)
                    end
            end
        end
    end
    echo $cmdpath
    echo $nargs
end

# True when the command path is $argv[1]; with "start" as well, only before any argument.
function {p}at
    set -l state ({p}state)
    test "$state[1]" = "$argv[1]"; or return 1
    test (count $argv) -lt 2; or test "$state[2]" = 0
end

complete -c {name} -f
)",
      fmt::arg("p", p), fmt::arg("root", fishQuote(name)), fmt::arg("name", fishQuote(name)));

  for (const CompletionPath& path : paths) {
    // The path is quoted here and the whole condition again below, because -n takes fish code as
    // one string: path "vx read" ends up as '__vx_at \'vx read\''.
    const std::string at = p + "at " + fishQuote(path.path);
    for (const auto& [sub, help] : path.subcommands) {
      // "start" limits subcommands to the position before any argument. Flags further down use the
      // condition without it, as they may also follow arguments.
      s += fmt::format("complete -c {} -n {} -a {}", fishQuote(name), fishQuote(at + " start"),
                       fishQuote(sub));
      if (descriptions && !help.empty()) s += " -d " + fishQuote(help);
      s += "\n";
    }
    for (const CompletionFlag& f : path.flags) {
      if (f.word.starts_with("--") == false) continue;  // the long entry carries the short form too
      s += fmt::format("complete -c {} -n {} -l {}", fishQuote(name), fishQuote(at), fishQuote(f.name));
      if (f.shorthand) s += " -s " + fishQuote(std::string(1, f.shorthand));
      // -r says a value is required and -F offers files for it; -x requires a value but offers no
      // files. A boolean gets neither, so fish does not wait for a value.
      if (f.takesValue) s += f.fileValue ? " -r -F" : " -x";
      if (descriptions && !f.help.empty()) s += " -d " + fishQuote(f.help);
      s += "\n";
    }
    for (const auto& [word, help] : path.argWords) {
      s += fmt::format("complete -c {} -n {} -a {}", fishQuote(name), fishQuote(at + " start"),
                       fishQuote(word));
      if (descriptions && !help.empty()) s += " -d " + fishQuote(help);
      s += "\n";
    }
    // -F brings file names back for this path only, against the general -f above.
    if (path.fileArgs) s += fmt::format("complete -c {} -n {} -F\n", fishQuote(name), fishQuote(at));
  }
  return s;
}

// ---- PowerShell ----

std::string powershellScript(const Command& root, bool descriptions) {
  const std::string name = root.name();
  const std::vector<CompletionPath> paths = table(root);
  // Each item is a hashtable with the word as n and its tooltip as d. The word stands in for a
  // missing description because CompletionResult rejects an empty tooltip.
  auto item = [descriptions](const std::string& word, const std::string& help) {
    return fmt::format("@{{ n = {}; d = {} }}", psQuote(word),
                       psQuote(descriptions && !help.empty() ? help : word));
  };

  std::string s = header("powershell", name) + "\n";
  s += "Register-ArgumentCompleter -Native -CommandName " + psQuote(name) + " -ScriptBlock {\n";
  // These lines are plain literals, so their braces are single; the template further down doubles
  // its own.
  s += "    param($wordToComplete, $commandAst, $cursorPosition)\n\n";
  s += "    $subcommands = @{\n";
  for (const CompletionPath& path : paths) {
    if (path.subcommands.empty()) continue;
    s += "        " + psQuote(path.path) + " = @(\n";
    for (size_t i = 0; i < path.subcommands.size(); ++i) {
      // Items are separated by commas with none after the last, as PowerShell does not parse a
      // trailing comma in @( ). The wrapper keeps even a single item an array.
      s += "            " + item(path.subcommands[i].first, path.subcommands[i].second) +
           (i + 1 < path.subcommands.size() ? ",\n" : "\n");
    }
    s += "        )\n";
  }
  s += "    }\n    # Words for the first argument.\n    $argWords = @{\n";
  for (const CompletionPath& path : paths) {
    if (path.argWords.empty()) continue;
    s += "        " + psQuote(path.path) + " = @(\n";
    for (size_t i = 0; i < path.argWords.size(); ++i) {
      s += "            " + item(path.argWords[i].first, path.argWords[i].second) +
           (i + 1 < path.argWords.size() ? ",\n" : "\n");
    }
    s += "        )\n";
  }
  s += "    }\n    $flags = @{\n";
  for (const CompletionPath& path : paths) {
    s += "        " + psQuote(path.path) + " = @(\n";
    for (size_t i = 0; i < path.flags.size(); ++i) {
      s += "            " + item(path.flags[i].word, path.flags[i].help) +
           (i + 1 < path.flags.size() ? ",\n" : "\n");
    }
    s += "        )\n";
  }
  s += "    }\n    # Flags that take a value.\n    $valueFlags = @{\n";
  for (const CompletionPath& path : paths) {
    const std::vector<std::string> values = flagWords(path, true, false);
    if (values.empty()) continue;
    std::string list;
    // Bare quoted words suffice here, as the script only tests whether a typed word is among them.
    for (const std::string& v : values) list += (list.empty() ? "" : ", ") + psQuote(v);
    s += "        " + psQuote(path.path) + " = @(" + list + ")\n";
  }
  s += "    }\n\n";
  // Only elements that end before the cursor are read, so the word being typed is not counted. If
  // $expectValue is still set after the loop, the cursor stands at a flag's value. The operators
  // -ccontains and -ceq are the case-sensitive forms; the plain ones would take "-O" for "-o".
  // ContainsKey guards each lookup because paths without subcommands, argument words or value
  // flags have no row in those tables.
  s += fmt::format(
      R"(    # The command path reached by the words before the cursor: flag words are skipped with
    # their values, the first word that is not a subcommand is an argument.
    $words = @($commandAst.CommandElements | Where-Object {{ $_.Extent.EndOffset -lt $cursorPosition }} | ForEach-Object {{ $_.Extent.Text }})
    $cmdpath = {root}
    $nargs = 0
    $dashdash = $false
    $expectValue = $false
    for ($i = 1; $i -lt $words.Count; $i++) {{
        $word = $words[$i]
        if ($expectValue) {{ $expectValue = $false; continue }}
        if ($dashdash) {{ $nargs++; continue }}
        if ($word -eq '--') {{ $dashdash = $true; continue }}
        if ($word -eq '-') {{ $nargs++; continue }}
        if ($word.StartsWith('-')) {{
            if (-not $word.Contains('=') -and $valueFlags.ContainsKey($cmdpath) -and ($valueFlags[$cmdpath] -ccontains $word)) {{
                $expectValue = $true
            }}
            continue
        }}
        if ($nargs -eq 0 -and $subcommands.ContainsKey($cmdpath) -and @($subcommands[$cmdpath] | Where-Object {{ $_.n -ceq $word }}).Count -gt 0) {{
            $cmdpath = "$cmdpath $word"
            continue
        }}
        $nargs++
    }}
    # Flag values and file arguments: nothing here, so PowerShell offers paths.
    if ($expectValue) {{ return }}
    $candidates = @()
    if ($wordToComplete.StartsWith('-') -and -not $dashdash) {{
        if ($flags.ContainsKey($cmdpath)) {{ $candidates = $flags[$cmdpath] }}
    }} elseif ($nargs -eq 0 -and -not $dashdash -and $subcommands.ContainsKey($cmdpath)) {{
        $candidates = $subcommands[$cmdpath]
    }} elseif ($nargs -eq 0 -and -not $dashdash -and $argWords.ContainsKey($cmdpath)) {{
        $candidates = $argWords[$cmdpath]
    }} else {{
        return
    }}
    foreach ($c in $candidates) {{
        if ($c.n.StartsWith($wordToComplete, [System.StringComparison]::Ordinal)) {{
            [System.Management.Automation.CompletionResult]::new($c.n, $c.n, 'ParameterValue', $c.d)
        }}
    }}
}}
)",
      fmt::arg("root", psQuote(name)));
  return s;
}

}  // namespace

// `descriptions` has no effect for bash; in the other scripts false leaves the help texts out.
std::string completionScript(const Command& root, Shell shell, bool descriptions) {
  switch (shell) {
    case Shell::Bash:
      return bashScript(root);
    case Shell::Zsh:
      return zshScript(root, descriptions);
    case Shell::Fish:
      return fishScript(root, descriptions);
    case Shell::PowerShell:
      return powershellScript(root, descriptions);
  }
  // Reached only for a value that none of the cases names; the result is then an empty script.
  return "";
}

}  // namespace vx::cli
