// The answer read as it arrives: a small lexer over the top-level object finds the streamed
// member; the rest of the body is only kept, and decoded whole at the end.
#include "client/answer_stream.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "base/buffer.h"
#include "client/decode.h"
#include "client/json_unescape.h"

namespace vx::client {

namespace {

// Decodes the escape that starts `s` onto the end of `text`.
Escape appendEscape(std::string& text, std::string_view s) {
  char decoded[4];
  char* end = decoded;
  const Escape escape = decodeEscape(s, end);
  text.append(decoded, static_cast<size_t>(end - decoded));
  return escape;
}

}  // namespace

void AnswerStream::reserve(size_t announced) {
  announced_ = announced;
  reserveBuffer(raw_, announced);
}

bool AnswerStream::feed(std::string_view piece) {
  size_t i = 0;
  while (i < piece.size() && !error_) {
    switch (mode_) {
      case Mode::Scanning:
        i = scan(piece, i);
        break;
      case Mode::InString:
        i = keepString(piece, i);
        break;
      case Mode::Text:
        i = pendingEscape_.empty() ? takeText(piece, i) : finishPendingEscape(piece, i);
        break;
      case Mode::Plain:
        raw_.append(piece.substr(i));
        i = piece.size();
        break;
    }
  }
  fed_ += piece.size();
  // Written a piece at a time: what arrived is out before the next wait.
  if (member_ == Member::Streaming) flushText();
  return !error_;
}

// One byte outside strings: the structure of the top level is followed, nothing deeper.
size_t AnswerStream::scan(std::string_view piece, size_t i) {
  const char c = piece[i];
  const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r';
  // Only an object has members: any other answer is kept as it comes.
  if (depth_ == 0 && !space && c != '{') {
    mode_ = Mode::Plain;
    return i;
  }
  const bool topLevel = depth_ == 1;
  if (c == '"') {
    const Expect expected = topLevel ? std::exchange(expect_, Expect::Other) : Expect::Other;
    stringIsKey_ = expected == Expect::Key;
    if (stringIsKey_)
      keyStart_ = raw_.size();
    else if (expected == Expect::Value && keyIsStreamed())
      return startText(i);
    raw_ += c;
    mode_ = Mode::InString;
    return i + 1;
  }
  raw_ += c;
  if (c == '{' || c == '[') {
    if (++depth_ == 1) membersEnd_ = raw_.size();
    expect_ = depth_ == 1 ? Expect::Key : Expect::Other;
  } else if (c == '}' || c == ']') {
    // The top level is closed: whatever follows is the decoder's to judge.
    if (--depth_ <= 0) mode_ = Mode::Plain;
  } else if (topLevel && c == ',') {
    membersEnd_ = raw_.size() - 1;
    expect_ = Expect::Key;
  } else if (topLevel && c == ':') {
    expect_ = Expect::Value;
  } else if (!space && expect_ == Expect::Value) {
    expect_ = Expect::Other;
  }
  return i + 1;
}

// The kept string's bytes up to and including its closing quote.
size_t AnswerStream::keepString(std::string_view piece, size_t i) {
  if (escaped_) {
    raw_ += piece[i];
    escaped_ = false;
    return i + 1;
  }
  const size_t at = std::min(piece.find_first_of("\"\\", i), piece.size());
  raw_.append(piece.substr(i, at - i + (at < piece.size() ? 1 : 0)));
  if (at == piece.size()) return at;
  if (piece[at] == '\\') {
    escaped_ = true;
    return at + 1;
  }
  mode_ = Mode::Scanning;
  if (stringIsKey_) keyEnd_ = raw_.size();
  return at + 1;
}

bool AnswerStream::keyIsStreamed() const {
  const auto key = nlohmann::json::parse(raw_.substr(keyStart_, keyEnd_ - keyStart_), nullptr, false);
  return key.is_string() && key.get_ref<const std::string&>() == streamed_.key;
}

// The streamed member's value starts at `i`: it goes out as it arrives if the members before it
// allow, else into a buffer of its own. Met again, it makes the answer malformed, as the decoder
// finds it: the first value may be out already.
size_t AnswerStream::startText(size_t i) {
  if (member_ != Member::Unmet) {
    error_ = repeatedMember(streamed_.key);
    return std::string_view::npos;
  }
  std::string members = raw_.substr(0, membersEnd_) + "}";
  const auto before = decodeInPlace(members);
  streamed_.written = before && before->is_object() && streamed_.startsNow(*before);
  member_ = streamed_.written ? Member::Streaming : Member::Held;
  if (member_ == Member::Held) reserveBuffer(text_, announced_);
  raw_ += "\"\"";
  mode_ = Mode::Text;
  return i + 1;
}

// The member's text up to its closing quote, unescaped.
size_t AnswerStream::takeText(std::string_view piece, size_t i) {
  while (i < piece.size()) {
    UnescapeRun run;
    const size_t had = text_.size();
    text_.resize_and_overwrite(had + piece.size() - i, [&](char* data, size_t) {
      run = unescapeRun(piece.substr(i), data + had);
      return had + run.written;
    });
    const size_t at = i + run.read;
    if (at == piece.size()) return at;
    const char c = piece[at];
    if (c == '"') {
      if (member_ == Member::Streaming) flushText();
      mode_ = Mode::Scanning;
      return at + 1;
    }
    if (c != '\\') return fail("Invalid encoding in string.", at);
    const Escape escape = appendEscape(text_, piece.substr(at));
    if (escape.error) return fail(escape.error, at);
    if (escape.length == 0) {
      pendingEscape_ = piece.substr(at);
      return piece.size();
    }
    i = at + escape.length;
  }
  return i;
}

void AnswerStream::flushText() {
  if (text_.empty()) return;
  streamed_.out->write(text_);
  text_.clear();
}

std::optional<std::string> AnswerStream::takeHeld() {
  if (member_ != Member::Held || mode_ == Mode::Text) return std::nullopt;
  return std::move(text_);
}

// An escape cut by the end of the last piece, completed from this one.
size_t AnswerStream::finishPendingEscape(std::string_view piece, size_t i) {
  const size_t held = pendingEscape_.size();
  pendingEscape_.append(piece.substr(i, 12));
  const Escape escape = appendEscape(text_, pendingEscape_);
  if (escape.error) return fail(escape.error, i - held);
  if (escape.length == 0) {
    // Still short: the piece was shorter than the escape.
    return piece.size();
  }
  pendingEscape_.clear();
  return i + escape.length - held;
}

size_t AnswerStream::fail(const char* what, size_t at) {
  error_ = Error{fmt::format("{} at offset {}", what, fed_ + at)};
  return std::string_view::npos;
}

}  // namespace vx::client
