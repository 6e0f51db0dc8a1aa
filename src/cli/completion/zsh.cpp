// The zsh completion script: a template of the script, with the completion table filled into
// its `case` statements.
#include <fmt/format.h>

#include "cli/completion/shells.h"
#include "cli/completion/table.h"
#include "text/strings.h"

namespace vx::cli::completion {

namespace {

// !PROGRAM! is the program name, !NAME! the same quoted, !PREFIX! the helper prefix ("__vx_")
// and !FUNC! the completion function ("_vx"); each table marker takes one `case` branch per
// command path.
constexpr std::string_view kScript = R"(#compdef !PROGRAM!
compdef !FUNC! !NAME!

!HEADER!

!PREFIX!subcommands() {
    case $1 in
!SUBCOMMANDS!
        (*) !PREFIX!list=() ;;
    esac
}

# Words for the first argument.
!PREFIX!first_arg_words() {
    case $1 in
!FIRST_ARG_WORDS!
        (*) !PREFIX!list=() ;;
    esac
}

# Words for every argument.
!PREFIX!arg_words() {
    case $1 in
!ARG_WORDS!
        (*) !PREFIX!list=() ;;
    esac
}

!PREFIX!flags() {
    case $1 in
!FLAGS!
        (*) !PREFIX!list=() ;;
    esac
}

# Flags that take a value; the values of those in !PREFIX!file_list are file names.
!PREFIX!value_flags() {
    case $1 in
!VALUE_FLAGS!
        (*) !PREFIX!list=(); !PREFIX!file_list=() ;;
    esac
}

# The fixed choices of a flag's value, by command path and flag word.
!PREFIX!flag_choices() {
    case $1 in
!FLAG_CHOICES!
        (*) !PREFIX!list=() ;;
    esac
}

# Commands whose arguments are file names.
!PREFIX!file_args() {
    case $1 in
!FILE_ARGS!
    esac
    return 1
}

# Completes from the command path reached by the words before the cursor: flag words are
# skipped with their values, the first word that is not a subcommand is an argument.
!FUNC!() {
    local cmdpath=!NAME! word value_flag='' cur=${words[CURRENT]}
    local -i i nargs=0 dashdash=0
    local -a !PREFIX!list !PREFIX!file_list !PREFIX!names
    for ((i = 2; i < CURRENT; i++)); do
        word=${words[i]}
        if ((dashdash)); then
            nargs+=1
            continue
        fi
        case $word in
            (--) dashdash=1 ;;
            (-) nargs+=1 ;;
            (-*=*) ;;
            (-*)
                !PREFIX!value_flags $cmdpath
                if ((${!PREFIX!list[(Ie)$word]})); then
                    value_flag=$word
                    i+=1
                fi ;;
            (*)
                if ((nargs == 0)); then
                    !PREFIX!subcommands $cmdpath
                    !PREFIX!names=("${(@)!PREFIX!list%%:*}")
                    if ((${!PREFIX!names[(Ie)$word]})); then
                        cmdpath="$cmdpath $word"
                        continue
                    fi
                fi
                nargs+=1 ;;
        esac
    done
    if ((i > CURRENT)); then
        # The word under the cursor is the value of $value_flag.
        !PREFIX!value_flags $cmdpath
        if ((${!PREFIX!file_list[(Ie)$value_flag]})); then
            _files
            return
        fi
        !PREFIX!flag_choices "$cmdpath $value_flag"
        if (($#!PREFIX!list)); then
            _describe -t values 'value' !PREFIX!list
            return
        fi
        return 1
    fi
    if [[ $cur == -* ]] && ((!dashdash)); then
        !PREFIX!flags $cmdpath
        _describe -t flags 'flag' !PREFIX!list
        return
    fi
    if ((nargs == 0 && !dashdash)); then
        !PREFIX!subcommands $cmdpath
        (($#!PREFIX!list)) || !PREFIX!first_arg_words $cmdpath
        if (($#!PREFIX!list)); then
            _describe -t commands 'command' !PREFIX!list
            return
        fi
    fi
    !PREFIX!arg_words $cmdpath
    if (($#!PREFIX!list)); then
        _describe -t values 'argument' !PREFIX!list
        return
    fi
    # Arguments that are not local files (free text, remote paths) complete to nothing.
    if !PREFIX!file_args $cmdpath; then
        _files
        return
    fi
    return 1
}

# Loaded from fpath, this file is the body of !FUNC!: define everything, then complete.
if [ "$funcstack[1]" = "!FUNC!" ]; then
    !FUNC! "$@"
fi
)";

// One candidate for _describe: the word with ':' and backslash escaped, then ':' and its help.
std::string describeEntry(const std::string& word, const std::string& help, bool descriptions) {
  std::string escaped;
  for (char c : word) {
    // _describe splits an entry at its first unescaped colon, so a colon in the word has to be
    // escaped. The help may keep its colons, as it comes after the split: "a:b" with help "Ratio:
    // x" gives 'a\:b:Ratio: x'.
    if (c == ':' || c == '\\') escaped += '\\';
    escaped += c;
  }
  // Shell quoting comes last, around the finished entry, so that the backslashes reach _describe
  // unchanged. With empty help no colon is added and the entry is just the word.
  return shQuote(descriptions && !help.empty() ? escaped + ":" + help : escaped);
}

// Gives the inside of a zsh array literal; the caller adds the name and the parentheses. No
// candidates give an empty string, which makes an empty array.
std::string describeList(const std::vector<Candidate>& candidates, bool descriptions) {
  std::vector<std::string> entries;
  for (const Candidate& c : candidates) entries.push_back(describeEntry(c.word, c.help, descriptions));
  return text::join(entries, " ");
}

// Words without descriptions for _describe.
std::string wordList(const std::vector<std::string>& words) {
  std::vector<std::string> entries;
  // Fixed words still need the escaping: "host:80" must become 'host\:80', or _describe would show
  // "80" as the description of "host".
  for (const std::string& w : words) entries.push_back(describeEntry(w, "", false));
  return text::join(entries, " ");
}

// Quotes words for the shell alone, without the escaping of describeEntry. The script compares
// these lists with the typed flag word by exact match, and an added backslash would make that
// comparison fail.
std::string quotedList(const std::vector<std::string>& words) {
  std::vector<std::string> quoted;
  for (const std::string& w : words) quoted.push_back(shQuote(w));
  return text::join(quoted, " ");
}

}  // namespace

std::string zshScript(const Command& root, bool descriptions) {
  const std::string name = root.name();
  const std::string fn = fmt::format("_{}", identifier(name));
  const std::string p = "_" + fn + "_";
  const CaseBranches b = caseBranches(
      root, {.prefix = p,
             .variable = "list",
             .zsh = true,
             .described = [&](const std::vector<Candidate>& c) { return describeList(c, descriptions); },
             .words = wordList,
             .flagList = quotedList});
  std::vector<Slot> slots = b.slots();
  slots.insert(slots.end(), {{"!HEADER!\n", header("zsh", name)},
                             {"!PROGRAM!", name},
                             {"!PREFIX!", p},
                             {"!FUNC!", fn},
                             {"!NAME!", shQuote(name)}});
  return fillTemplate(kScript, slots);
}

}  // namespace vx::cli::completion
