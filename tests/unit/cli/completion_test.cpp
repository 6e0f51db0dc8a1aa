// Tests of the completion scripts: each one is loaded into the real shell, which is asked for
// completions the way it would ask when the user presses Tab.
#include "cli/completion.h"

#include "cli/completion/table.h"

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "cmd/root.h"
#include "cmd/session.h"
#include "run_vx.h"
#include "sample_tree.h"

namespace vx::cli {
namespace {

namespace fs = std::filesystem;

// The position in kQueries is also the position of the answer: the shell tests ask these in order
// and compare answer i with entry i, so the two lists must stay in step.
struct Query {
  std::string line;  // what the user typed; a trailing space starts a new word
  // Compared as one exact string with what sortedWords returns, so it must be in byte order:
  // "--yes" comes before "-a" because '-' sorts before letters, and "files" before "files_only".
  // An empty string means nothing may be offered.
  std::string want;  // the candidates, sorted, joined by spaces
};

// vx's own tree, as `vx completion <shell>` prints it.
struct VxTree {
  // Declared before root because the tree is built from it: members are constructed in this order
  // and destroyed in reverse, so the session outlives the tree.
  cmd::Session session;
  Command root;
  VxTree() { cmd::buildCommandTree(root, session, "vx"); }
};

// Asked of every shell. The working folder holds one file, notes.md.
const Query kQueries[] = {
    {"vxt ", "completion delete fail forget help list login logout read upload write"},
    {"vxt re", "read"},
    {"vxt read ", "file raw"},
    {"vxt --json read f", "file"},
    {"vxt --task-id t1 read ", "file raw"},
    {"vxt read file --o", "--offset"},
    {"vxt read file -",
     "--all --base-url --help --json --kind --limit --mode --mtime --offset --pages --task-id --where "
     "--workdir "
     "--yes -a -h -k -o -y"},
    {"vxt -", "--base-url --help --json --task-id --version -h -v"},
    {"vxt read file --offset ", ""},
    {"vxt read file --workdir no", "notes.md"},
    {"vxt read file --kind ", "content files files_only"},
    {"vxt read file -k files", "files files_only"},
    {"vxt read file --where ", ""},
    // Arguments that are not declared local files offer none.
    {"vxt read file no", ""},
    {"vxt read file -o 5 ", ""},
    {"vxt forget ", "cc claude-code hermes"},
    {"vxt forget cc h", "hermes"},
    {"vxt read file -- -", ""},
    {"vxt secret ", ""},
    {"vxt help ", "completion delete fail forget help list login logout read upload write"},
    {"vxt completion ", "bash fish powershell zsh"},
    {"vxt completion bash ", ""},
    {"vxt upload x ", "notes.md"},
    // The function names are made from the root's name.
    {"vx-hermes re", "read"},
    // vx's flags with a fixed set of values, purge's agent aliases, remote paths and free text.
    {"vx exec cmd --intent ", "delete read write"},
    {"vx exec code x --lang ", "bash js python"},
    {"vx search --type ", "content files"},
    {"vx search q --output f", "files_only"},
    {"vx list --role ", "admin member other owner personal worker"},
    {"vx purge ", "cc claude claude-code claudecode codex hermes openclaw vx vx-codex vx-hermes vx-openclaw"},
    {"vx purge cc vx-h", "vx-hermes"},
    {"vx read file no", ""},
    {"vx read raw ", ""},
    {"vx write file no", ""},
    {"vx write patch ", ""},
    {"vx delete no", ""},
    {"vx search ", ""},
    {"vx search x --root ", ""},
    {"vx exec cmd ls --workdir ", ""},
    {"vx upload --dest-dir ", ""},
    {"vx upload no", "notes.md"},
    {"vx upload notes.md ", "notes.md"},
};

// Makes answers comparable whatever order or spacing a shell prints them in: "raw file " becomes
// "file raw", and blank output becomes "". Duplicates are kept, so a candidate offered twice fails
// the comparison.
std::string sortedWords(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  std::sort(words.begin(), words.end());
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

// Gives the text before each marker, so a query with no candidates still yields an entry and later
// answers keep their positions: with marker "|", "a||b" gives "a" and "". Text after the last
// marker is dropped, which means an answer cut short shows up as a wrong count.
std::vector<std::string> splitOn(const std::string& text, const std::string& marker) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at; (at = text.find(marker, start)) != std::string::npos; start = at + marker.size()) {
    parts.push_back(text.substr(start, at - start));
  }
  return parts;
}

// A single quote cannot be escaped inside single quotes in bash, so the string is closed, an
// escaped quote added and the string reopened: it's becomes 'it'\''s'. An empty string becomes '',
// which still counts as a word.
std::string shQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Holds three command trees and a temporary folder, built anew for each test. The shell tests
// write the scripts with writeScripts, run a driver script through runShell, cut its output with
// splitOn and hand the pieces to expectAnswers.
class CompletionTest : public testing::Test {
 protected:
  // No step runs: completion never calls the program.
  test::SampleTree vxt{"vxt"};
  // The hyphen matters: the root's name ends up in shell function names, so this tree checks that
  // such a name still gives a usable script.
  test::SampleTree hermes{"vx-hermes"};
  VxTree vx;
  test::TempDir dir;
  // Initialized from dir, so it must stay declared after it. Scripts and drivers are written
  // beside this folder, not in it, or they would turn up among the file candidates.
  fs::path work = dir.path() / "work";

  CompletionTest() { dir.write("work/notes.md", "x"); }

  static bool haveShell(const std::string& shell) {
    return fs::exists("/usr/bin/" + shell) || fs::exists("/bin/" + shell);
  }

  // Runs `shell` with `args` in the working folder, with a time limit in case it waits for input.
  test::RunResult runShell(const std::string& shell, std::vector<std::string> args) {
    // The command becomes, for example, "timeout 60 bash ...". When the limit is reached, timeout
    // exits with 124, so a hung shell fails the caller's check for status 0.
    args.insert(args.begin(), {"60", shell});
    test::RunOptions options;
    options.binary = "/usr/bin/timeout";
    options.argv0 = "timeout";
    options.cwd = work;
    return test::runProgram(dir.path(), args, options);
  }

  // Writes each tree's script as `folder`/<name><suffix> and returns the folder.
  fs::path writeScripts(CompletionShell shell, const std::string& suffix,
                        const std::string& folder = "scripts") {
    // The files are named after the roots, giving vxt, vx-hermes and vx plus the suffix. The
    // drivers spell out these names, so a renamed or added tree must be changed there too. The
    // final true asks for descriptions, which the fish test looks for.
    for (const Command* root : {&vxt.root, &hermes.root, &vx.root}) {
      dir.write(folder + "/" + root->name() + suffix, completionScript(*root, shell, true));
    }
    return dir.path() / folder;
  }

  void expectAnswers(const std::vector<std::string>& answers, const test::RunResult& r) {
    // Must come before the loop, which indexes kQueries by the answers' positions. A failed
    // assertion here returns from this helper, not from the test that called it.
    ASSERT_EQ(answers.size(), std::size(kQueries)) << r;
    for (size_t i = 0; i < answers.size(); ++i) {
      SCOPED_TRACE(kQueries[i].line);
      EXPECT_EQ(sortedWords(answers[i]), kQueries[i].want);
    }
  }
};

TEST_F(CompletionTest, Bash) {
  if (!haveShell("bash")) GTEST_SKIP() << "bash is not installed";
  // bash-completion loads a user's scripts from its user folder when a command is first completed.
  const fs::path scripts = writeScripts(CompletionShell::Bash, ".bash", "bash-completion/completions");
  // The query function plays the part of bash's Tab handling: it sets the COMP_ variables, calls
  // the completion function and prints COMPREPLY followed by the marker. The last word is the one
  // being completed, so "query _vxt 'vxt' ''" has two words and COMP_CWORD is 1. With an empty
  // COMPREPLY, printf still writes one space, which sortedWords discards.
  std::string driver = "export BASH_COMPLETION_USER_DIR=" + shQuote(scripts.parent_path().string()) + "\n" +
                       "SCRIPTS=" + shQuote(scripts.string()) + "\n" +
                       R"(if [[ -r /usr/share/bash-completion/bash_completion ]]; then
    source /usr/share/bash-completion/bash_completion
    for name in vxt vx-hermes vx; do
        __load_completion "$name" || echo "bash-completion did not load $name" >&2
    done
else
    for name in vxt vx-hermes vx; do source "$SCRIPTS/$name.bash"; done
fi
query() {
    local fn=$1
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    "$fn"
    printf '%s ' "${COMPREPLY[@]}"
    echo '--done--'
}
)";
  // Turns a typed line into one query call in the driver: "vxt read " becomes query _vxt 'vxt'
  // 'read' ''. Words are split at whitespace alone, so a query cannot contain a quoted space.
  auto ask = [&driver](const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
    // Stream extraction drops the trailing space, so the new empty word it stands for is added by
    // hand. Without it, "vxt read " would complete "read" itself.
    if (line.ends_with(' ')) words.emplace_back();
    driver += "query _" + completion::identifier(words[0]);
    for (const std::string& w : words) driver += " " + shQuote(w);
    driver += "\n";
  };
  // bash splits "--workdir=no" at "=" into three words; right after "=" the word is the "=".
  const Query afterEquals[] = {
      {"vxt read file --workdir = no", "notes.md"},
      {"vxt read file --offset = 5 -k ", "content files files_only"},
      {"vxt read file --workdir =", "notes.md"},
      {"vx search --type = f", "files"},
      {"vx search --output =", "content count files_only"},
  };
  for (const Query& q : kQueries) ask(q.line);
  // Asked after kQueries, so these answers start at index std::size(kQueries); the checks below
  // depend on that order.
  for (const Query& q : afterEquals) ask(q.line);
  dir.write("driver.bash", driver);

  test::RunResult r = runShell("bash", {"--norc", "--noprofile", (dir.path() / "driver.bash").string()});
  ASSERT_EQ(r.status, 0) << r;
  // An error inside a completion function or a failed load need not change the exit status, since
  // the script goes on and ends with a successful echo. Such errors show up on stderr.
  EXPECT_EQ(r.err, "");
  std::vector<std::string> answers = splitOn(r.out, "--done--\n");
  ASSERT_EQ(answers.size(), std::size(kQueries) + std::size(afterEquals)) << r;
  for (size_t i = 0; i < std::size(afterEquals); ++i) {
    SCOPED_TRACE(afterEquals[i].line);
    EXPECT_EQ(sortedWords(answers[std::size(kQueries) + i]), afterEquals[i].want);
  }
  // The extra answers have been checked, and expectAnswers demands exactly one answer per entry of
  // kQueries.
  answers.resize(std::size(kQueries));
  expectAnswers(answers, r);
}

TEST_F(CompletionTest, Fish) {
  if (!haveShell("fish")) GTEST_SKIP() << "fish is not installed";
  const fs::path scripts = writeScripts(CompletionShell::Fish, ".fish");
  // Inside single quotes fish reads a backslash before a quote or another backslash as an escape,
  // so both characters get one: it's becomes 'it\'s'. In bash, which shQuote writes for, a
  // backslash there is plain text.
  auto fishQuote = [](const std::string& s) {
    std::string out = "'";
    for (char c : s) {
      if (c == '\'' || c == '\\') out += '\\';
      out += c;
    }
    return out + "'";
  };
  std::string driver;
  for (const char* name : {"vxt.fish", "vx-hermes.fish", "vx.fish"}) {
    driver += "source " + fishQuote((scripts / name).string()) + "\n";
  }
  for (const Query& q : kQueries) driver += "complete -C " + fishQuote(q.line) + "\necho '--done--'\n";
  dir.write("driver.fish", driver);

  test::RunResult r = runShell("fish", {"--no-config", (dir.path() / "driver.fish").string()});
  ASSERT_EQ(r.status, 0) << r;
  EXPECT_EQ(r.err, "");
  std::vector<std::string> answers = splitOn(r.out, "--done--\n");
  // Guards the fixed indices that follow, before expectAnswers makes its own count.
  ASSERT_EQ(answers.size(), std::size(kQueries)) << r;
  // fish shows the short help beside each candidate.
  EXPECT_EQ(answers[1], "read\tRead files\n");
  // Index 6 is the query "vxt read file -", and index 1 above is "vxt re". Inserting entries near
  // the start of kQueries shifts both. This help text has both kinds of quote, so it also tests
  // the script's quoting.
  EXPECT_NE(answers[6].find("--workdir\tWorking folder: it's \"here\"\n"), std::string::npos) << answers[6];
  for (std::string& a : answers) {
    std::istringstream in(a);
    std::string names;
    // Keeps what comes before the tab and drops the description, whose words would otherwise count
    // as candidates. A line without a tab is kept whole, because find then returns npos and substr
    // takes everything.
    for (std::string line; std::getline(in, line);) names += line.substr(0, line.find('\t')) + " ";
    a = names;
  }
  expectAnswers(answers, r);
}

// zsh completes only inside its line editor, so the test drives an interactive zsh through a
// pseudo-terminal (zsh/zpty), presses Tab after each line, and records what the completion
// system would offer by wrapping compadd.
TEST_F(CompletionTest, Zsh) {
  if (!haveShell("zsh")) GTEST_SKIP() << "zsh is not installed";
  const fs::path scripts = writeScripts(CompletionShell::Zsh, ".zsh");
  for (const char* name : {"vxt.zsh", "vx-hermes.zsh", "vx.zsh"}) {
    // With -n zsh parses the script without running it, so a syntax error is reported here with
    // its message rather than later as missing answers from the pseudo-terminal.
    test::RunResult check = runShell("zsh", {"-n", (scripts / name).string()});
    ASSERT_EQ(check.status, 0) << check;
  }
  const fs::path out = dir.path() / "offered.txt";
  // Runs in the inner zsh. Calls to compadd with -O, -A or -D fill arrays for the completion
  // functions themselves, so they pass through unchanged; for other calls, -A collects the matches
  // that would be offered and they are appended to $OUT. The marker is written by a post function,
  // after the candidates. The final "ready" tells the driver that setup is complete.
  dir.write("init.zsh", R"zsh(PS1='' PROMPT='' RPROMPT=''
# A small fpath: the completion core and the few helpers the scripts use, so compinit is quick.
() {
  local base=${${(M)fpath:#*/Completion/Base}[1]}
  local comp=${base:h}
  mkdir -p $FNDIR
  ln -sf $base/* $comp/comp{init,audit,dump,install} $comp/Unix/_{files,path_files,list_files} $FNDIR/
}
fpath=($FNDIR)
autoload -Uz compinit && compinit -u -D
source $SCRIPTS/vxt.zsh
source $SCRIPTS/vx-hermes.zsh
source $SCRIPTS/vx.zsh
# Records what completion would offer instead of offering it.
compadd() {
  if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then
    builtin compadd "$@"
    return
  fi
  local -a __hits
  builtin compadd -A __hits "$@"
  (( $#__hits )) && print -rl -- $__hits >> $OUT
  return 0
}
__capture_done() { print -r -- '--done--' >> $OUT }
# _main_complete empties comppostfuncs after each use: set it for every completion.
__capture_complete() {
  comppostfuncs=(__capture_done)
  _main_complete
}
zle -C capture-complete complete-word __capture_complete
bindkey '^I' capture-complete
print ready
)zsh");
  // For query n it types the line and a Tab, then polls until $OUT holds n marker lines, at most
  // 1000 times with 0.01 s pauses, about ten seconds. Reading the terminal in the loop drains the
  // inner shell's output so it cannot block on a full buffer. Ctrl-U then clears the line for the
  // next query. The three paths are exported because init.zsh reads them in the inner shell.
  dir.write("driver.zsh", R"zsh(zmodload zsh/zpty
export SCRIPTS=$1 OUT=$2 FNDIR=$3
local init=$4
shift 4
: > $OUT
zpty cz zsh -f -i
zpty -w cz "source $init"
zpty -r cz line '*ready*' || exit 3
integer n=0 i
local -a done_lines
for q in "$@"; do
  n+=1
  zpty -w -n cz "$q"$'\t'
  for i in {1..1000}; do
    done_lines=(${(M)${(f)"$(<$OUT)"}:#--done--})
    (( $#done_lines >= n )) && break
    zpty -rt cz junk
    sleep 0.01
  done
  zpty -w -n cz $'\C-u'
done
zpty -d cz
)zsh");
  // The order is fixed by the driver: scripts folder, output file, function folder and init file
  // are its $1 to $4. It shifts those away and treats whatever is left as queries.
  std::vector<std::string> args = {
      "-f",         (dir.path() / "driver.zsh").string(), scripts.string(),
      out.string(), (dir.path() / "zfn").string(),        (dir.path() / "init.zsh").string()};
  for (const Query& q : kQueries) args.push_back(q.line);
  test::RunResult r = runShell("zsh", args);
  // Status 3 means the inner zsh ended before it printed "ready", which points to init.zsh or a
  // sourced script rather than to a query.
  ASSERT_EQ(r.status, 0) << r;
  expectAnswers(splitOn(test::readFile(out), "--done--\n"), r);
}

// Checks the text of the script without starting PowerShell, so the expected pieces include exact
// indentation and line breaks, and a change of layout fails here too.
TEST_F(CompletionTest, PowerShellTable) {
  const std::string script = completionScript(vxt.root, CompletionShell::PowerShell, true);
  EXPECT_NE(script.find("Register-ArgumentCompleter -Native -CommandName 'vxt' -ScriptBlock {"),
            std::string::npos);
  EXPECT_NE(script.find("        'vxt read' = @(\n            @{ n = 'file'; d = 'Read a file' },\n"
                        "            @{ n = 'raw'; d = 'Read whole' }\n        )\n"),
            std::string::npos)
      << script;
  // PowerShell writes a single quote inside a single-quoted string as two, while double quotes
  // need no change.
  EXPECT_NE(script.find("@{ n = '--workdir'; d = 'Working folder: it''s \"here\"' }"), std::string::npos);
  // These are the flags that take a value, the command's own before the global ones; switches such
  // as --all, --yes and --json are absent. Short forms have their own entries, so "-k" is
  // recognized as well as "--kind".
  EXPECT_NE(
      script.find("'vxt read file' = @('--kind', '-k', '--limit', '--mode', '--mtime', '--offset', '-o', "
                  "'--pages', '--where', '--workdir', '--base-url', '--task-id')"),
      std::string::npos);
  // Only file-valued flags and file arguments are left to PowerShell's own path completion.
  EXPECT_NE(script.find("    $fileFlags = @{\n        'vxt read file' = @('--workdir')\n    }\n"),
            std::string::npos);
  EXPECT_NE(script.find("    $fileArgs = @(\n        'vxt upload'\n    )\n"), std::string::npos);
  // Fixed values are filed under the command path plus the flag as typed, here the short form. A
  // value without help text gets its own name as its description.
  EXPECT_NE(script.find("        'vxt read file -k' = @(\n            @{ n = 'content'; d = 'content' },\n"),
            std::string::npos);
  EXPECT_NE(script.find("        'vxt forget' = @(\n            @{ n = 'cc'; d = 'cc' },\n"),
            std::string::npos);
  // A rough check on the block structure, as no parser sees the script. It relies on any braces in
  // the help texts being paired too.
  EXPECT_EQ(std::count(script.begin(), script.end(), '{'), std::count(script.begin(), script.end(), '}'));
  // Without descriptions the d field stays and repeats the name, so the table keeps the same shape
  // in both modes.
  const std::string plain = completionScript(vxt.root, CompletionShell::PowerShell, false);
  EXPECT_NE(plain.find("@{ n = 'file'; d = 'file' }"), std::string::npos);
}

TEST_F(CompletionTest, HiddenCommandsAreLeftOut) {
  for (CompletionShell shell :
       {CompletionShell::Bash, CompletionShell::Zsh, CompletionShell::Fish, CompletionShell::PowerShell}) {
    SCOPED_TRACE(static_cast<int>(shell));
    const std::string script = completionScript(vxt.root, shell, true);
    EXPECT_EQ(script.find("secret"), std::string::npos);
    // The search is case-sensitive, so the capitalized spelling needs its own check; a script
    // could leave out the command's name and still carry its help text.
    EXPECT_EQ(script.find("Secret"), std::string::npos);
  }
}

TEST_F(CompletionTest, EveryTemplateMarkerIsFilled) {
  // Needs capitals or underscores between two exclamation marks, so shell code such as "!=" or
  // "$!" is not taken for a leftover marker.
  const std::regex marker("![A-Z_]+!");
  for (CompletionShell shell :
       {CompletionShell::Bash, CompletionShell::Zsh, CompletionShell::Fish, CompletionShell::PowerShell}) {
    for (bool descriptions : {true, false}) {
      // Gives each pair of shell and mode its own number: shell value 1 gives 3 with descriptions
      // and 2 without.
      SCOPED_TRACE(static_cast<int>(shell) * 2 + descriptions);
      const std::string script = completionScript(vxt.root, shell, descriptions);
      std::smatch left;
      EXPECT_FALSE(std::regex_search(script, left, marker)) << left.str();
    }
  }
}

}  // namespace
}  // namespace vx::cli
