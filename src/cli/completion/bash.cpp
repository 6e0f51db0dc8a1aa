// The bash completion script: a template of the script, with the completion table filled into
// its `case` statements.
#include <fmt/format.h>

#include "cli/completion/shells.h"
#include "cli/completion/table.h"
#include "text/strings.h"

namespace vx::cli::completion {

namespace {

// !PREFIX! is the helper prefix ("__vx_"), !FUNC! the completion function ("_vx"), !NAME! the
// quoted program name; each table marker takes one `case` branch per command path.
constexpr std::string_view kScript = R"(!HEADER!

!PREFIX!subcommands() {
    case "$1" in
!SUBCOMMANDS!
        *) !PREFIX!words='' ;;
    esac
}

# Words for the first argument.
!PREFIX!first_arg_words() {
    case "$1" in
!FIRST_ARG_WORDS!
        *) !PREFIX!words='' ;;
    esac
}

# Words for every argument.
!PREFIX!arg_words() {
    case "$1" in
!ARG_WORDS!
        *) !PREFIX!words='' ;;
    esac
}

!PREFIX!flags() {
    case "$1" in
!FLAGS!
        *) !PREFIX!words='' ;;
    esac
}

# Flags that take a value; the values of those in !PREFIX!file_words are file names.
!PREFIX!value_flags() {
    case "$1" in
!VALUE_FLAGS!
        *) !PREFIX!words=''; !PREFIX!file_words='' ;;
    esac
}

# The fixed choices of a flag's value, by command path and flag word.
!PREFIX!flag_choices() {
    case "$1" in
!FLAG_CHOICES!
        *) !PREFIX!words='' ;;
    esac
}

# Commands whose arguments are file names.
!PREFIX!file_args() {
    case "$1" in
!FILE_ARGS!
    esac
    return 1
}

!PREFIX!has_word() {
    [[ " $1 " == *" $2 "* ]]
}

# Completes from the command path reached by the words before the cursor: flag words are
# skipped with their values, the first word that is not a subcommand is an argument.
!FUNC!() {
    local cur="${COMP_WORDS[COMP_CWORD]}"
    local cmdpath=!NAME! word value_flag='' i nargs=0 dashdash=0
    local !PREFIX!words !PREFIX!file_words
    COMPREPLY=()
    for ((i = 1; i < COMP_CWORD; i++)); do
        word="${COMP_WORDS[i]}"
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
                !PREFIX!value_flags "$cmdpath"
                if [[ "${COMP_WORDS[i+1]}" == "=" ]]; then
                    # bash splits "--flag=value" at "=": skip the "=" and the value.
                    value_flag="$word"
                    i=$((i + 2))
                elif [[ "$word" != *=* ]] && !PREFIX!has_word "$!PREFIX!words" "$word"; then
                    value_flag="$word"
                    i=$((i + 1))
                fi ;;
            *)
                if ((nargs == 0)); then
                    !PREFIX!subcommands "$cmdpath"
                    if !PREFIX!has_word "$!PREFIX!words" "$word"; then
                        cmdpath="$cmdpath $word"
                        continue
                    fi
                fi
                nargs=$((nargs + 1)) ;;
        esac
    done
    if ((i > COMP_CWORD)); then
        # The word under the cursor is the value of $value_flag. Right after "--flag=" the word
        # is the "=" itself, and readline completes what follows it: nothing typed yet.
        [[ "$cur" == "=" ]] && cur=''
        !PREFIX!value_flags "$cmdpath"
        if !PREFIX!has_word "$!PREFIX!file_words" "$value_flag"; then
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        else
            !PREFIX!flag_choices "$cmdpath $value_flag"
            mapfile -t COMPREPLY < <(compgen -W "$!PREFIX!words" -- "$cur")
        fi
        return 0
    fi
    if [[ "$cur" == -* ]] && ((!dashdash)); then
        !PREFIX!flags "$cmdpath"
        mapfile -t COMPREPLY < <(compgen -W "$!PREFIX!words" -- "$cur")
        return 0
    fi
    if ((nargs == 0 && !dashdash)); then
        !PREFIX!subcommands "$cmdpath"
        [[ -n "$!PREFIX!words" ]] || !PREFIX!first_arg_words "$cmdpath"
        if [[ -n "$!PREFIX!words" ]]; then
            mapfile -t COMPREPLY < <(compgen -W "$!PREFIX!words" -- "$cur")
            return 0
        fi
    fi
    !PREFIX!arg_words "$cmdpath"
    if [[ -n "$!PREFIX!words" ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$!PREFIX!words" -- "$cur")
        return 0
    fi
    # Arguments that are not local files (free text, remote paths) complete to nothing.
    if !PREFIX!file_args "$cmdpath"; then
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    fi
    return 0
}

complete -F !FUNC! !NAME!
)";

}  // namespace

// Turns the command tree under `root` into a bash script by filling the template's markers with
// names and `case` branches. When the user presses Tab, the script starts from the program name
// and extends the path with each subcommand word before the cursor, until the first argument. It
// then looks that path up in the tables and filters the words found by what is typed. For `vx read
// fi` the path is "vx read", and its subcommand `file` is offered. Helpers answer through one
// shared words variable, so each lookup must set or clear it.
std::string bashScript(const Command& root) {
  const std::string name = root.name();
  // The name goes through identifier() because a program name may hold characters that do not
  // belong in a function name: "vx-hermes" gives `_vx_hermes` here and the helper prefix
  // `__vx_hermes_` below.
  const std::string fn = fmt::format("_{}", identifier(name));
  const std::string p = "_" + fn + "_";
  // A whole list becomes one quoted shell word with spaces between its items. `compgen -W` splits
  // it again and has_word looks for " word " in it, so an item that contains a space would fall
  // apart into several.
  const auto wordList = [](const std::vector<std::string>& words) { return shQuote(text::join(words, " ")); };
  // The prefix and "words" must match the `!PREFIX!words` spelled in the template, which the
  // completion function declares local; bash's dynamic scoping lets the helpers it calls assign to
  // it. Candidates are cut down to their bare words, since this script shows no help beside them,
  // which is why bashScript() has no descriptions parameter.
  const CaseBranches b = caseBranches(
      root, {.prefix = p,
             .variable = "words",
             .described = [&](const std::vector<Candidate>& c) { return wordList(candidateWords(c)); },
             .words = wordList,
             .flagList = wordList});
  std::vector<Slot> slots = b.slots();
  // The header marker includes its line break, so the header text has to bring its own. The quoted
  // name serves both as the start of the command path and as the command given to `complete`, and
  // stays one shell word in each place.
  slots.insert(
      slots.end(),
      {{"!HEADER!\n", header("bash", name)}, {"!PREFIX!", p}, {"!FUNC!", fn}, {"!NAME!", shQuote(name)}});
  // Doubled braces are not needed in the template, as it is filled by marker and does not pass
  // through fmt::format; the shell's own braces can stand as they are.
  return fillTemplate(kScript, slots);
}

}  // namespace vx::cli::completion
