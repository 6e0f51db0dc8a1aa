// Splitting shell command lines into simple commands and words, quotes removed.
#include "shellwords/words.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <utility>

#include "text/utf8.h"

namespace vx::shellwords {

namespace {

constexpr size_t npos = std::string_view::npos;

// Deeper substitutions than any real command line holds: past them the rest of the text is left
// unread rather than risk the stack.
constexpr int kMaxDepth = 100;

// More alias expansions (in all the scripts read with one table), or a longer text from them, than
// any real command line has: past them the rest of the text is left unread.
constexpr int kMaxAliasExpansions = 1000;
constexpr size_t kMaxExpandedText = size_t{1} << 20;

// Reserved words that may stand before a command's first word.
constexpr std::string_view kReservedWords[] = {"!",    "{",  "}",  "if",   "then",  "else",
                                               "elif", "fi", "do", "done", "while", "until"};

// Redirection operators, each before the shorter ones it starts with.
constexpr std::string_view kRedirections[] = {"<<<", "<<-", "<<", "<>",  "<&", "<(", ">>",
                                              ">&",  ">|",  ">(", "&>>", "&>", "<",  ">"};

bool isMeta(char c) { return std::string_view(" \t\n;&|<>()").find(c) != npos; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isNameChar(char c) { return isNameStart(c) || isDigit(c); }

// The length of a leading NAME= or NAME+= of `text`, or 0 when it has none.
size_t assignmentPrefix(std::string_view text) {
  const size_t eq = text.find('=');
  if (eq == npos) return 0;
  std::string_view name = text.substr(0, eq);
  if (name.ends_with('+')) name.remove_suffix(1);
  return isVariableName(name) ? eq + 1 : 0;
}

// How many leading characters of `s`, `most` at most, are digits of `base`.
size_t countDigits(std::string_view s, size_t most, int base) {
  size_t n = 0;
  for (; n < std::min(most, s.size()); ++n) {
    const char c = s[n];
    const bool digit =
        base == 8 ? c >= '0' && c <= '7' : isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!digit) break;
  }
  return n;
}

// Appends the numeric escape at the start of `rest` (what follows a backslash in $'…') to `text`
// and gives how many characters it took, or 0 when `rest` starts with none. As in bash, \nnn and
// \xHH are bytes, \uHHHH and \UHHHHHHHH code points written in UTF-8.
size_t appendNumericEscape(std::string_view rest, std::string& text) {
  const char kind = rest.empty() ? '\0' : rest[0];
  const bool octal = kind >= '0' && kind <= '7';
  const size_t most = octal ? 3 : kind == 'x' ? 2 : kind == 'u' ? 4 : kind == 'U' ? 8 : 0;
  const size_t from = octal ? 0 : 1;
  const size_t digits = countDigits(rest.substr(std::min(from, rest.size())), most, octal ? 8 : 16);
  if (digits == 0) return 0;
  uint32_t value = 0;
  std::from_chars(rest.data() + from, rest.data() + from + digits, value, octal ? 8 : 16);
  if (octal || kind == 'x') {
    text += static_cast<char>(value);
  } else {
    text += text::encodeRune(value);
  }
  return from + digits;
}

// What a one-letter escape of $'…' stands for: \\, \', \" and \? stand for their character, an
// unknown escape keeps its backslash.
std::string ansiCEscape(std::string_view letter) {
  static constexpr std::pair<char, char> kEscapes[] = {{'n', '\n'},   {'t', '\t'}, {'r', '\r'},
                                                       {'a', '\x07'}, {'b', '\b'}, {'e', '\x1b'},
                                                       {'E', '\x1b'}, {'f', '\f'}, {'v', '\v'}};
  if (letter.empty()) return "\\";
  for (const auto& [name, c] : kEscapes) {
    if (letter[0] == name) return std::string(1, c);
  }
  if (std::string_view("\\'\"?").find(letter[0]) != npos) return std::string(letter);
  return std::string("\\").append(letter);
}

// A here-document whose body comes after the line that opens it.
struct HereDoc {
  static constexpr size_t kPending = npos;   // its command is still being read
  static constexpr size_t kNone = npos - 1;  // it belongs to no command (a lone redirection)
  std::string delimiter;
  bool stripTabs;
  bool quoted;              // a quoted delimiter: the body is taken as it stands
  size_t owner = kPending;  // the index of its command
};

// Whether a double-quoted expansion still becomes several words: "$@", "${a[@]}", "${!a[@]}".
bool expandsToWords(std::string_view expansion) {
  return expansion == "$@" || expansion.starts_with("${@") || expansion.find("[@]") != npos ||
         (expansion.starts_with("${!") && expansion.ends_with("@}"));
}

// An expansion as read: its text as written, or the text it gives when that is known before it
// runs ("$(cat <<'EOF' … EOF)").
struct Expansion {
  std::string text;
  bool known = false;
};

// The names of aliases being expanded, each up to where its text ends: an alias is not expanded
// again inside its own text.
struct AliasText {
  std::string name;
  size_t end;
};

class Parser {
 public:
  Parser(std::string_view src, std::vector<SimpleCommand>& found, int depth, Aliases& aliases)
      : text_(src), src_(text_), found_(found), depth_(depth), aliases_(aliases) {}

  // Commands up to the end of the text or, inside $(…) or <(…), up to its closing parenthesis.
  void parseList(bool inSubstitution);

 private:
  // The character at `j`, or NUL past the end.
  char at(size_t j) const { return j < src_.size() ? src_[j] : '\0'; }
  bool atEnd() const { return i_ >= src_.size(); }
  void moveTo(size_t j) { i_ = std::min(j, src_.size()); }

  void parseSubstitution();
  std::optional<std::string> hereDocOutput(size_t firstCommand) const;
  void finishCommand(SimpleCommand& cmd, std::optional<size_t>& pipe);
  void markExpansion(Word& word) const;
  bool atRedirection() const;
  void readRedirection(SimpleCommand& cmd);
  void skipHereDocBodies();
  void readSubstitutionsIn(std::string_view text);
  void readSubstitutions();
  void leaveUnread();
  Word readWord();
  void readDoubleQuoted(Word& word);
  std::string readAnsiC();
  Expansion readDollar();
  std::string readBackquoted();
  size_t closingBrace(size_t from) const;
  bool expandAlias(const SimpleCommand& cmd, Word& word, size_t start);
  bool expanding(std::string_view name) const;
  bool splice(size_t start, size_t length, const std::string& value, const std::string& name);
  void recordAliases(const SimpleCommand& cmd);

  std::string text_;  // the script, with the aliases met so far expanded
  std::string_view src_;
  size_t i_ = 0;
  std::vector<SimpleCommand>& found_;
  int depth_;
  std::vector<HereDoc> hereDocs_;
  Aliases& aliases_;
  std::vector<AliasText> expanding_;
  size_t checkNextFrom_ = npos;  // an alias ending in a blank: the word from here is checked too
};

// A word that starts a command may be an assignment: NAME= in its plain start.
void addWord(SimpleCommand& cmd, Word word) {
  const size_t prefix = cmd.words.empty() ? assignmentPrefix(word.text) : 0;
  if (prefix == 0 || prefix > word.plain) {
    cmd.words.push_back(std::move(word));
    return;
  }
  std::string name = word.text.substr(0, prefix - 1);
  if (name.back() == '+') name.pop_back();
  word.text.erase(0, prefix);
  word.splits = false;
  word.plain = 0;
  cmd.assigns.push_back({std::move(name), std::move(word)});
}

// Ends `cmd`: keeps it when it has words or assignments, gives it the here-documents opened on
// it and the pipe it reads from.
void Parser::finishCommand(SimpleCommand& cmd, std::optional<size_t>& pipe) {
  const bool kept = !cmd.words.empty() || !cmd.assigns.empty();
  recordAliases(cmd);
  for (HereDoc& doc : hereDocs_) {
    if (doc.owner == HereDoc::kPending) doc.owner = kept ? found_.size() : HereDoc::kNone;
  }
  if (kept) {
    cmd.pipedFrom = pipe;
    found_.push_back(std::move(cmd));
  }
  pipe.reset();
  cmd = {};
}

void Parser::parseList(bool inSubstitution) {
  if (depth_ > kMaxDepth) return leaveUnread();
  SimpleCommand cmd;
  std::optional<size_t> pipe;  // the command before a "|", for the next one
  int parens = 0;
  const auto finish = [&] { finishCommand(cmd, pipe); };
  while (!atEnd()) {
    const char c = src_[i_];
    if (c == ' ' || c == '\t') {
      ++i_;
    } else if (c == '\\' && at(i_ + 1) == '\n') {
      i_ += 2;
    } else if (c == '\n') {
      finish();
      ++i_;
      skipHereDocBodies();
    } else if (c == '#') {
      moveTo(src_.find('\n', i_));
    } else if (atRedirection()) {
      readRedirection(cmd);
    } else if (c == '|' && at(i_ + 1) != '|') {
      // "|" and "|&": the next command reads this one's output.
      const size_t before = found_.size();
      finish();
      if (found_.size() > before) pipe = found_.size() - 1;
      i_ += at(i_ + 1) == '&' ? 2 : 1;
    } else if (c == ';' || c == '&' || c == '|') {
      finish();
      i_ += c == '|' ? 2 : 1;
    } else if (c == '(') {
      finish();
      ++parens;
      ++i_;
    } else if (c == ')') {
      finish();
      ++i_;
      if (parens == 0 && inSubstitution) return;
      parens = std::max(0, parens - 1);
    } else {
      const size_t start = i_;
      Word word = readWord();
      if (!expandAlias(cmd, word, start)) addWord(cmd, std::move(word));
    }
  }
  finish();
}

// When `word`, read from `start`, is an alias in command position (or a global one anywhere),
// puts the alias's text in its place to be read next and says so. An alias whose text is known
// only when it runs makes the word one known only then.
bool Parser::expandAlias(const SimpleCommand& cmd, Word& word, size_t start) {
  const bool afterBlank = start >= checkNextFrom_;
  if (afterBlank) checkNextFrom_ = npos;
  const bool commandWord =
      std::all_of(cmd.words.begin(), cmd.words.end(), [](const Word& w) { return isReservedWord(w.text); });
  const bool plain = !word.expands && word.plain == word.text.size() && !word.text.empty();
  const bool checked = commandWord || afterBlank || aliases_.global.contains(word.text);
  if (!plain || !checked || (cmd.words.empty() && assignmentPrefix(word.text) > 0)) return false;
  std::erase_if(expanding_, [&](const AliasText& a) { return a.end <= start; });
  const auto unknown = [&word] {
    word.expands = word.splits = true;
    word.plain = word.literal = 0;
    return false;
  };
  const auto alias = aliases_.byName.find(word.text);
  if (alias == aliases_.byName.end()) {
    const size_t dot = word.text.rfind('.');
    const auto suffix = dot == npos || !commandWord ? aliases_.bySuffix.end()
                                                    : aliases_.bySuffix.find(word.text.substr(dot + 1));
    if (suffix != aliases_.bySuffix.end() && !expanding("*." + suffix->first)) {
      if (!suffix->second) return unknown();
      return splice(start, 0, *suffix->second + " ", "*." + suffix->first);
    }
    return aliases_.anyName ? unknown() : false;
  }
  if (expanding(word.text)) return false;
  if (!alias->second) return unknown();
  return splice(start, i_ - start, *alias->second, word.text);
}

bool Parser::expanding(std::string_view name) const {
  return std::any_of(expanding_.begin(), expanding_.end(),
                     [&](const AliasText& a) { return a.name == name; });
}

// Puts `value`, the text of the alias `name`, in place of the `length` characters at `start`, to be
// read next. Past the expansions any real line has, the rest is left unread.
bool Parser::splice(size_t start, size_t length, const std::string& value, const std::string& name) {
  if (++aliases_.expanded > kMaxAliasExpansions || text_.size() - length + value.size() > kMaxExpandedText) {
    leaveUnread();
    return true;
  }
  for (AliasText& a : expanding_)
    a.end = a.end >= start + length ? a.end - length + value.size() : start + value.size();
  text_.replace(start, length, value);
  src_ = text_;
  expanding_.push_back({name, start + value.size()});
  if (value.ends_with(' ') || value.ends_with('\t')) checkNextFrom_ = start + value.size();
  i_ = start;
  return true;
}

// Adds what an `alias` command (also after `command` or `builtin`) defines to the aliases.
void Parser::recordAliases(const SimpleCommand& cmd) {
  const std::vector<Word>& words = cmd.words;
  size_t i = 0;
  while (i < words.size() &&
         (isReservedWord(words[i].text) || words[i].text == "command" || words[i].text == "builtin"))
    ++i;
  if (i >= words.size() || words[i].text != "alias") return;
  bool global = false, suffix = false, options = true;
  for (++i; i < words.size(); ++i) {
    const Word& w = words[i];
    const size_t eq = w.text.find('=');
    if (options && w.text == "--") {
      options = false;
    } else if (options && !w.expands && (w.text.starts_with('-') || w.text.starts_with('+'))) {
      global = global || w.text.find('g') != npos;
      suffix = suffix || w.text.find('s') != npos;
    } else if (w.splits || (w.expands && (eq == npos || eq >= w.literal))) {
      aliases_.anyName = true;
    } else if (eq != npos && eq > 0) {
      options = false;
      std::optional<std::string> value;
      if (!w.expands) value = w.text.substr(eq + 1);
      const std::string name = w.text.substr(0, eq);
      const auto [at, added] = (suffix ? aliases_.bySuffix : aliases_.byName).emplace(name, value);
      if (!added && at->second != value) at->second.reset();
      if (global) aliases_.global.insert(name);
    }
  }
}

void Parser::parseSubstitution() {
  ++depth_;
  parseList(true);
  --depth_;
}

bool Parser::atRedirection() const {
  size_t j = i_;
  while (isDigit(at(j))) ++j;
  return at(j) == '<' || at(j) == '>' || (j == i_ && at(j) == '&' && at(j + 1) == '>');
}

// A redirection and its target, which is not an argument; << also schedules a here-document.
void Parser::readRedirection(SimpleCommand& cmd) {
  while (isDigit(at(i_))) ++i_;
  const std::string_view rest = src_.substr(i_);
  const std::string_view op =
      *std::find_if(std::begin(kRedirections), std::end(kRedirections),
                    [&](std::string_view candidate) { return rest.starts_with(candidate); });
  i_ += op.size();
  if (op.ends_with('(')) {
    const size_t start = i_ - 2;
    const size_t firstCommand = found_.size();
    parseSubstitution();
    Word process{std::string(src_.substr(start, i_ - start)), true, false, 0};
    process.process = true;
    if (found_.size() == firstCommand + 1) process.producer = firstCommand;
    cmd.words.push_back(std::move(process));
    return;
  }
  while (at(i_) == ' ' || at(i_) == '\t') ++i_;
  if (atEnd() || isMeta(src_[i_])) return;
  Word target = readWord();
  if (op == "<<" || op == "<<-") {
    hereDocs_.push_back({target.text, op == "<<-", target.plain < target.text.size()});
  } else if (op == "<<<") {
    cmd.input = std::move(target);
  }
}

// Reads the bodies of the here-documents opened on the line just ended, as their commands' input.
void Parser::skipHereDocBodies() {
  for (const HereDoc& doc : hereDocs_) {
    Word body;
    while (!atEnd()) {
      const size_t end = std::min(src_.find('\n', i_), src_.size());
      std::string_view line = src_.substr(i_, end - i_);
      moveTo(end + 1);
      if (doc.stripTabs) line.remove_prefix(std::min(line.find_first_not_of('\t'), line.size()));
      if (line == doc.delimiter) break;
      body.text.append(line).push_back('\n');
    }
    // An unquoted delimiter leaves expansions in the body to the shell.
    body.expands = !doc.quoted && body.text.find_first_of("$`") != npos;
    // The shell runs the substitutions of an unquoted body as it feeds it.
    if (body.expands) readSubstitutionsIn(body.text);
    body.literal = body.plain = body.expands ? 0 : body.text.size();
    if (doc.owner < found_.size()) found_[doc.owner].input = std::move(body);
  }
  hereDocs_.clear();
}

Word Parser::readWord() {
  Word word;
  size_t plain = npos;
  const auto quoted = [&] {
    if (plain == npos) plain = word.text.size();
  };
  word.literal = npos;
  if (at(i_) == '~') markExpansion(word);
  while (!atEnd() && !isMeta(src_[i_])) {
    const char c = src_[i_];
    const char next = at(i_ + 1);
    if (c == '\\') {
      quoted();
      if (i_ + 1 < src_.size() && next != '\n') word.text += next;
      moveTo(i_ + 2);
    } else if (c == '\'') {
      quoted();
      const size_t end = std::min(src_.find('\'', i_ + 1), src_.size());
      word.text += src_.substr(i_ + 1, end - i_ - 1);
      moveTo(end + 1);
    } else if (c == '"' || (c == '$' && next == '"')) {
      quoted();
      i_ += c == '$' ? 2 : 1;
      readDoubleQuoted(word);
    } else if (c == '$' && next == '\'') {
      quoted();
      i_ += 2;
      word.text += readAnsiC();
    } else if (c == '$' || c == '`') {
      // Unquoted, even a known output is split into words: left as written.
      const std::string expansion = c == '$' ? readDollar().text : readBackquoted();
      if (expansion != "$") {
        quoted();
        markExpansion(word);
        word.splits = true;
      }
      word.text += expansion;
    } else {
      // Globs and brace lists become any number of words.
      if (std::string_view("*?[{").find(c) != npos) {
        markExpansion(word);
        word.splits = true;
      }
      word.text += c;
      ++i_;
    }
  }
  word.plain = plain == npos ? word.text.size() : plain;
  if (word.literal == npos) word.literal = word.text.size();
  return word;
}

// The word's text from here on is known only when it runs.
void Parser::markExpansion(Word& word) const {
  word.expands = true;
  if (word.literal == npos) word.literal = word.text.size();
}

void Parser::readDoubleQuoted(Word& word) {
  while (!atEnd() && src_[i_] != '"') {
    const char c = src_[i_];
    if (c == '\\' && i_ + 1 < src_.size() && std::string_view("$`\"\\\n").find(src_[i_ + 1]) != npos) {
      if (src_[i_ + 1] != '\n') word.text += src_[i_ + 1];
      i_ += 2;
    } else if (c == '$' || c == '`') {
      const Expansion expansion = c == '$' ? readDollar() : Expansion{readBackquoted()};
      if (!expansion.known && expansion.text != "$") {
        markExpansion(word);
        if (expandsToWords(expansion.text)) word.splits = true;
      }
      word.text += expansion.text;
    } else {
      word.text += c;
      ++i_;
    }
  }
  moveTo(i_ + 1);
}

// The body of $'…', escapes decoded.
std::string Parser::readAnsiC() {
  std::string text;
  while (!atEnd() && src_[i_] != '\'') {
    if (src_[i_] != '\\') {
      text += src_[i_++];
    } else if (const size_t taken = appendNumericEscape(src_.substr(i_ + 1), text)) {
      i_ += 1 + taken;
    } else {
      text += ansiCEscape(src_.substr(i_ + 1, 1));
      moveTo(i_ + 2);
    }
  }
  moveTo(i_ + 1);
  return text;
}

// One expansion starting at "$", as written or, for a here-document's cat, as the text it gives;
// a lone "$" is just that character.
Expansion Parser::readDollar() {
  const size_t start = i_;
  const char next = at(i_ + 1);
  if (next == '(' && at(i_ + 2) != '(') {
    const size_t firstCommand = found_.size();
    i_ += 2;
    parseSubstitution();
    if (std::optional<std::string> output = hereDocOutput(firstCommand)) return {std::move(*output), true};
  } else if (next == '(') {
    i_ += 2;
    parseSubstitution();
  } else if (next == '{') {
    moveTo(closingBrace(i_ + 2));
    // ${x:-$(command)}: the shell may run what stands inside.
    readSubstitutionsIn(src_.substr(start + 2, i_ - start - 2));
  } else if (isNameStart(next)) {
    ++i_;
    while (isNameChar(at(i_))) ++i_;
  } else if (std::string_view("0123456789@*#?$!-").find(next) != npos) {
    i_ += 2;
  } else {
    ++i_;
  }
  return {std::string(src_.substr(start, i_ - start))};
}

// What a substitution whose commands start at `firstCommand` prints, when that is known: a lone
// `cat` of a here-document with a quoted delimiter, less the line breaks that a substitution drops.
std::optional<std::string> Parser::hereDocOutput(size_t firstCommand) const {
  if (found_.size() != firstCommand + 1) return std::nullopt;
  const SimpleCommand& cmd = found_.back();
  const bool lone = cmd.assigns.empty() && !cmd.pipedFrom && !cmd.words.empty() &&
                    cmd.words[0].text == "cat" &&
                    (cmd.words.size() == 1 || (cmd.words.size() == 2 && cmd.words[1].text == "-"));
  if (!lone || !cmd.input || cmd.input->expands) return std::nullopt;
  std::string output = cmd.input->text;
  while (output.ends_with('\n')) output.pop_back();
  return output;
}

// `…` as written; the commands inside are read as a script of their own.
std::string Parser::readBackquoted() {
  const size_t start = i_;
  size_t end = i_ + 1;
  while (end < src_.size() && src_[end] != '`') end += src_[end] == '\\' ? 2 : 1;
  end = std::min(end, src_.size());
  // Inside, \\, \` and \$ stand for the character after the backslash.
  std::string inner;
  for (size_t j = start + 1; j < end; ++j) {
    if (src_[j] == '\\' && j + 1 < end && std::string_view("\\`$").find(src_[j + 1]) != npos) ++j;
    inner += src_[j];
  }
  Parser(inner, found_, depth_ + 1, aliases_).parseList(false);
  moveTo(end + 1);
  return std::string(src_.substr(start, i_ - start));
}

// Past the nesting limit: the rest of the text is left unread, and marked so.
void Parser::leaveUnread() {
  SimpleCommand unread;
  unread.unread = true;
  found_.push_back(std::move(unread));
  moveTo(src_.size());
}

// Reads the commands of the substitutions in `text`, which is no command itself (a here-document
// body, a parameter expansion), as commands of their own.
void Parser::readSubstitutionsIn(std::string_view text) {
  if (text.find_first_of("$`") == npos) return;
  Parser(text, found_, depth_ + 1, aliases_).readSubstitutions();
}

void Parser::readSubstitutions() {
  if (depth_ > kMaxDepth) return leaveUnread();
  while (!atEnd()) {
    const char c = src_[i_];
    if (c == '\\') {
      moveTo(i_ + 2);
    } else if (c == '$') {
      readDollar();
    } else if (c == '`') {
      readBackquoted();
    } else {
      ++i_;
    }
  }
}

// The index after the "}" that closes a ${ opened just before `from`.
size_t Parser::closingBrace(size_t from) const {
  int depth = 1;
  size_t j = from;
  while (j < src_.size() && depth > 0) {
    const char c = src_[j];
    if (c == '\\') {
      j += 2;
      continue;
    }
    if (c == '\'' || c == '"') {
      const size_t end = src_.find(c, j + 1);
      j = end == npos ? src_.size() : end + 1;
      continue;
    }
    if (c == '{') ++depth;
    if (c == '}') --depth;
    ++j;
  }
  return j;
}

}  // namespace

bool isVariableName(std::string_view text) {
  return !text.empty() && isNameStart(text[0]) && std::all_of(text.begin(), text.end(), isNameChar);
}

bool isReservedWord(std::string_view text) {
  return std::find(std::begin(kReservedWords), std::end(kReservedWords), text) != std::end(kReservedWords);
}

std::vector<SimpleCommand> simpleCommands(std::string_view script, Aliases& aliases) {
  std::vector<SimpleCommand> found;
  Parser(script, found, 0, aliases).parseList(false);
  return found;
}

std::vector<SimpleCommand> simpleCommands(std::string_view script) {
  Aliases none;
  return simpleCommands(script, none);
}

}  // namespace vx::shellwords
