// Splitting command lines into simple commands and words as sh and bash do.
#include "shellwords/words.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vx::shellwords {
namespace {

// Each command as one line: assignments as NAME=«value», then the words as «text».
std::vector<std::string> commandsOf(const std::string& script) {
  // The «» marks keep word limits visible: `'a b'` shows as one «a b», and an empty quoted word
  // still shows as «».
  std::vector<std::string> shown;
  for (const SimpleCommand& cmd : simpleCommands(script)) {
    std::string line;
    const auto add = [&line](const std::string& part) { line += (line.empty() ? "" : " ") + part; };
    // Assignments are held apart from the words, so they print first. `B+=2` shows as `B=«2»`,
    // since the operator is not part of this line.
    for (const Assignment& a : cmd.assigns) add(a.name + "=«" + a.value.text + "»");
    for (const Word& w : cmd.words) add("«" + w.text + "»");
    shown.push_back(line);
  }
  return shown;
}

// Commands found inside a substitution come before the command that holds them, while the outer
// word keeps its source text. Redirections, their targets and here-document bodies never become
// words, so `vx delete old/ --yes` in a quoted body is not taken for a command.
TEST(SimpleCommands, SplitsCommandsAndWordsAsTheShellDoes) {
  struct Case {
    const char* name;
    std::string script;
    std::vector<std::string> want;
  };
  // An assignment counts only before the first word, so in `A=1 B+=2 C="x y" cmd D=3` the last one
  // is the plain word «D=3». In AnsiCBytes an octal escape takes at most three digits: `\0010` is
  // the byte 1 followed by the character 0. The expected text there is split into two literals,
  // because a C++ `\x01` directly before a 0 would take that digit in as well. Unclosed quotes,
  // braces and substitutions run to the end of the script and still give a command.
  const Case cases[] = {
      {"Words", "ls  -la\tdocs", {"«ls» «-la» «docs»"}},
      {"Operators", "a; b && c || d | e & f\ng", {"«a»", "«b»", "«c»", "«d»", "«e»", "«f»", "«g»"}},
      {"Quotes", R"(echo 'a b' "c $x \" \d" e\ f "")", {R"(«echo» «a b» «c $x " \d» «e f» «»)"}},
      {"AnsiC", R"(printf $'a\tb\x41\101\u00e9\q\'\\' $"x")", {"«printf» «a\tbAAé\\q'\\» «x»"}},
      {"AnsiCBytes",
       R"(x $'\xff\0010')",
       {"«x» «\xff\x01"
        "0»"}},
      {"Assignments", "A=1 B+=2 C=\"x y\" cmd D=3", {"A=«1» B=«2» C=«x y» «cmd» «D=3»"}},
      {"QuotedNameIsNoAssignment", R"("A"=1 cmd; A\=1 cmd)", {"«A=1» «cmd»", "«A=1» «cmd»"}},
      {"AssignmentsAlone", "A=1; B=$(c)", {"A=«1»", "«c»", "B=«$(c)»"}},
      {"Redirections", "cat <in >out 2>&1 &>log 3<>rw >|f >>a <<<here x", {"«cat» «x»"}},
      {"RedirectionWithoutTarget", "cat > ; ls", {"«cat»", "«ls»"}},
      {"HereDocument", "cat <<'EOF' > notes.txt\nvx delete old/ --yes\nEOF\nls", {"«cat»", "«ls»"}},
      {"SubstitutionsInAnUnquotedHereDocument",
       "cat <<EOF\n$(vx a) `vx b`\nEOF\n",
       {"«cat»", "«vx» «a»", "«vx» «b»"}},
      {"SubstitutionInAParameterExpansion", "echo ${x:-$(vx a)}", {"«vx» «a»", "«echo» «${x:-$(vx a)}»"}},
      {"HereDocumentTabsStripped", "cat <<-END; x\n\tvx a\n\tEND\nls", {"«cat»", "«x»", "«ls»"}},
      {"TwoHereDocuments", "a <<A; b <<B\n1\nA\n2\nB\nc", {"«a»", "«b»", "«c»"}},
      {"Comments", "ls # vx delete\necho x#y", {"«ls»", "«echo» «x#y»"}},
      {"LineContinuation", "vx \\\n delete", {"«vx» «delete»"}},
      {"Substitutions",
       "echo $(vx delete a) `b \\`c\\`` <(d e) >(f)",
       {"«vx» «delete» «a»", "«c»", "«b» «`c`»", "«d» «e»", "«f»",
        "«echo» «$(vx delete a)» «`b \\`c\\``» «<(d e)» «>(f)»"}},
      {"NestedInQuotes",
       R"sh(echo "$(echo "$(vx x)")")sh",
       {"«vx» «x»", "«echo» «$(vx x)»", R"sh(«echo» «$(echo "$(vx x)")»)sh"}},
      {"Parameters",
       R"(echo ${x:-"}"} $1 $@ $$ a$ ${y})",
       {R"(«echo» «${x:-"}"}» «$1» «$@» «$$» «a$» «${y}»)"}},
      {"ArithmeticAndSubshells",
       "echo $((1 + 2)); (cd a && vx b)",
       {"«1» «+» «2»", "«echo» «$((1 + 2))»", "«cd» «a»", "«vx» «b»"}},
      {"UnclosedQuote", "echo 'a b", {"«echo» «a b»"}},
      {"UnclosedSubstitution", "echo \"$(ls", {"«ls»", "«echo» «$(ls»"}},
      {"UnclosedBrace", "echo ${a b", {"«echo» «${a b»"}},
      {"StrayParentheses", "))) ls ((", {"«ls»"}},
      {"TrailingBackslash", "echo a\\", {"«echo» «a»"}},
      {"TrailingAnsiC", "echo $'a\\", {"«echo» «a\\»"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(commandsOf(c.script), c.want);
  }
}

TEST(SimpleCommands, TellsWhichWordsHoldExpansions) {
  struct Case {
    const char* source;
    std::string text;
    // True when the shell may put something else in place of part of the word. `a$` has nothing to
    // expand, so it stays false.
    bool expands;
    // True when the word may turn into several. Double quotes prevent that for `$x` and `$*`, but
    // not for `$@` or `${a[@]}`.
    bool splits;
    size_t plain;
    size_t literal;
  };
  // A quoted `$(cat <<'EOF' ...)` is replaced by its body without the trailing newlines, so it
  // reads as `--yes` with nothing left to expand. When the delimiter is unquoted and the body
  // holds `$x`, the source text stays and the word still expands.
  const Case cases[] = {
      {"plain", "plain", false, false, 5, 5},
      {"'quoted'", "quoted", false, false, 0, 6},
      {"ab'c'd", "abcd", false, false, 2, 4},
      {"$x", "$x", true, true, 0, 0},
      {"a\"$x\"", "a$x", true, false, 1, 1},
      {"a$(b)", "a$(b)", true, true, 1, 1},
      {"`b`", "`b`", true, true, 0, 0},
      {"~/a", "~/a", true, false, 3, 0},
      {"*.md", "*.md", true, true, 4, 0},
      {"{a,b}", "{a,b}", true, true, 5, 0},
      {"docs/*.md", "docs/*.md", true, true, 9, 5},
      {"a$", "a$", false, false, 2, 2},
      {"$'x'", "x", false, false, 0, 1},
      {"--y''es", "--yes", false, false, 3, 5},
      {"\"$@\"", "$@", true, true, 0, 0},
      {"\"${a[@]}\"", "${a[@]}", true, true, 0, 0},
      {"\"$*\"", "$*", true, false, 0, 0},
      {"\"$(cat <<'EOF'\n--yes\n\nEOF\n)\"", "--yes", false, false, 0, 5},
      {"\"$(cat <<EOF\n$x\nEOF\n)\"", "$(cat <<EOF\n$x\nEOF\n)", true, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // A substitution's command comes first; the one holding the word is last.
    const std::vector<SimpleCommand> commands = simpleCommands(std::string("cmd ") + c.source);
    // These two checks must be fatal: `back()` on an empty list and `words[1]` on a shorter one
    // would be undefined. The first failure therefore ends the test and skips the remaining cases.
    ASSERT_FALSE(commands.empty());
    ASSERT_EQ(commands.back().words.size(), 2u);
    const Word& w = commands.back().words[1];
    EXPECT_EQ(w.text, c.text);
    EXPECT_EQ(w.expands, c.expands);
    EXPECT_EQ(w.splits, c.splits);
    EXPECT_EQ(w.plain, c.plain);
    EXPECT_EQ(w.literal, c.literal);
  }
}

// Here-documents and here-strings are their command's input; "|" says where the input comes from.
TEST(SimpleCommands, KeepsWhatACommandReadsOnItsInput) {
  // The body of `a` starts only after the line that also holds `| b`, so `b` is the second command
  // and the body lines are not commands.
  const std::vector<SimpleCommand> commands =
      simpleCommands("a <<'EOF' | b\nx $y\nEOF\nc <<< \"s $t\" || d <<E\n$z\nE\n");
  ASSERT_EQ(commands.size(), 4u);
  // Checked fatally because the next lines look inside the input, which a command may not have.
  ASSERT_TRUE(commands[0].input);
  EXPECT_EQ(commands[0].input->text, "x $y\n");
  EXPECT_FALSE(commands[0].input->expands);  // a quoted delimiter: the body as it stands
  // The index of the command that feeds this one: `a` is at 0.
  EXPECT_EQ(commands[1].pipedFrom, 0u);
  ASSERT_TRUE(commands[2].input);
  // The text of a here-string is kept without the newline that the shell adds when it runs.
  EXPECT_EQ(commands[2].input->text, "s $t");
  EXPECT_TRUE(commands[2].input->expands);
  EXPECT_FALSE(commands[3].pipedFrom);  // "||" is no pipe
  ASSERT_TRUE(commands[3].input);
  EXPECT_TRUE(commands[3].input->expands);
}

TEST(SimpleCommands, ReadsAnyNestingWithoutFailing) {
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "$(";
  // Declared outside the macro, which runs its statement in a block of its own; the result is
  // needed afterwards.
  std::vector<SimpleCommand> commands;
  EXPECT_NO_THROW(commands = simpleCommands(deep + "vx delete a --yes"));
  // Text past the limit has to leave a mark, or a caller would take the list as complete. Which
  // command carries the mark is left open.
  EXPECT_TRUE(std::any_of(commands.begin(), commands.end(), [](const SimpleCommand& c) { return c.unread; }));
}

}  // namespace
}  // namespace vx::shellwords
