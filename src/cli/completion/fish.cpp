// The fish completion script: a template of the script's functions, with the completion table
// filled into their `switch` statements and one `complete` line per candidate after them.
#include <fmt/format.h>

#include "cli/completion/shells.h"
#include "cli/completion/table.h"
#include "text/strings.h"

namespace vx::cli::completion {

namespace {

// !PREFIX! is the helper prefix ("__vx_") and !NAME! the quoted program name; each table marker
// takes one `case` per command path, and !COMPLETIONS! the `complete` lines.
constexpr std::string_view kScript = R"(!HEADER!

function !PREFIX!subcommands
    switch $argv[1]
!SUBCOMMANDS!
    end
end

# Flags that take a value.
function !PREFIX!value_flags
    switch $argv[1]
!VALUE_FLAGS!
    end
end

# Prints the command path reached by the words before the cursor and the number of arguments
# among them: flag words are skipped with their values, the first word that is not a
# subcommand is an argument.
function !PREFIX!state
    set -l cmdpath !NAME!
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
                    if contains -- $word (!PREFIX!value_flags $cmdpath)
                        set skip 1
                    end
                case '*'
                    if test $nargs = 0; and contains -- $word (!PREFIX!subcommands $cmdpath)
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
function !PREFIX!at
    set -l state (!PREFIX!state)
    test "$state[1]" = "$argv[1]"; or return 1
    test (count $argv) -lt 2; or test "$state[2]" = 0
end

complete -c !NAME! -f
!COMPLETIONS!
)";

// Single quotes for fish, where a backslash escapes a quote or a backslash.
std::string fishQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

// `words` each quoted, a space between them.
std::string quotedWords(const std::vector<std::string>& words) {
  std::vector<std::string> quoted;
  for (const std::string& w : words) quoted.push_back(fishQuote(w));
  return text::join(quoted, " ");
}

// The argument of `complete -a`: fish splits it into words and expands them, so each word is
// quoted within it.
std::string wordsArgument(const std::vector<std::string>& words) { return fishQuote(quotedWords(words)); }

// One `case` of a `switch` on the command path that prints `words`, one per line.
std::string printCase(const std::string& path, const std::vector<std::string>& words) {
  return fmt::format("        case {}\n            printf '%s\\n' {}\n", fishQuote(path), quotedWords(words));
}

// The `complete` lines of one command path: subcommands and the first argument's words before
// the first argument, flags (the long entry carries the short form too, and the choices of its
// value), the words of every argument, and files for file arguments.
std::string completeLines(const CompletionPath& path, const std::string& p, const std::string& program,
                          bool descriptions) {
  const std::string at = p + "at " + fishQuote(path.path);
  const std::string completeCommand = "complete -c " + program + " -n ";
  auto describe = [descriptions](const std::string& help) {
    return descriptions && !help.empty() ? " -d " + fishQuote(help) : std::string();
  };
  std::string s;
  for (const Candidate& c : path.subcommands) {
    s += completeCommand + fishQuote(at + " start") + " -a " + fishQuote(c.word) + describe(c.help) + "\n";
  }
  for (const CompletionFlag& f : path.flags) {
    if (!f.word.starts_with("--")) continue;
    s += completeCommand + fishQuote(at) + " -l " + fishQuote(f.name);
    if (f.shorthand) s += " -s " + fishQuote(std::string(1, f.shorthand));
    if (f.takesValue) s += f.fileValue ? " -r -F" : " -x";
    if (!f.choices.empty()) s += " -a " + wordsArgument(f.choices);
    s += describe(f.help) + "\n";
  }
  for (const Candidate& c : path.firstArgWords) {
    s += completeCommand + fishQuote(at + " start") + " -a " + fishQuote(c.word) + describe(c.help) + "\n";
  }
  if (!path.argWords.empty())
    s += completeCommand + fishQuote(at) + " -a " + wordsArgument(path.argWords) + "\n";
  if (path.fileArgs) s += completeCommand + fishQuote(at) + " -F\n";
  return s;
}

}  // namespace

std::string fishScript(const Command& root, bool descriptions) {
  const std::string name = root.name();
  const std::string p = "__" + identifier(name) + "_";
  std::string subcommands, valueFlags, completions;
  for (const CompletionPath& path : completionTable(root)) {
    if (!path.subcommands.empty()) subcommands += printCase(path.path, candidateWords(path.subcommands));
    if (const std::vector<std::string> values = flagWords(path, true, false); !values.empty()) {
      valueFlags += printCase(path.path, values);
    }
    completions += completeLines(path, p, fishQuote(name), descriptions);
  }
  return fillTemplate(kScript, {{"!HEADER!\n", header("fish", name)},
                                {"!SUBCOMMANDS!\n", subcommands},
                                {"!VALUE_FLAGS!\n", valueFlags},
                                {"!COMPLETIONS!\n", completions},
                                {"!PREFIX!", p},
                                {"!NAME!", fishQuote(name)}});
}

}  // namespace vx::cli::completion
