// The answer read as it arrives: a small lexer over the top-level object finds the streamed
// member; the rest of the body is only kept, and decoded whole at the end.
#include "client/answer_stream.h"

#include <algorithm>
#include <cstdint>

#include <fmt/format.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "client/decode.h"
#include "net/http.h"

namespace vx::client {

namespace {

// The character a one-letter escape stands for, or 0 when the letter is no such escape.
char simpleEscape(char letter) {
  switch (letter) {
    case '"':
    case '\\':
    case '/':
      return letter;
    case 'b':
      return '\b';
    case 'f':
      return '\f';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    default:
      return 0;
  }
}

// How far an unescaping run got: bytes read from the text, bytes written out.
struct Run {
  size_t read = 0, written = 0;
};

// Copies `in` to `out`, one-letter escapes decoded, up to what it leaves to the caller: a quote,
// a control character, any other escape, or an escape cut by the end of `in`. `out` has room
// for in.size() bytes.
Run unescapeRunScalar(std::string_view in, char* out) {
  Run run;
  while (run.read < in.size()) {
    const char c = in[run.read];
    if (c == '"' || static_cast<unsigned char>(c) < 0x20) break;
    if (c == '\\') {
      const char decoded = run.read + 1 < in.size() ? simpleEscape(in[run.read + 1]) : 0;
      if (!decoded) break;
      out[run.written++] = decoded;
      run.read += 2;
      continue;
    }
    out[run.written++] = c;
    ++run.read;
  }
  return run;
}

#if defined(__x86_64__)
// unescapeRunScalar 32 bytes a step, for processors that have AVX2. Each block is stored whole
// before it is looked at: the copy and the search are one pass, and a block that holds something
// to stop at is simply overwritten from there on.
__attribute__((target("avx2"))) Run unescapeRunAvx2(std::string_view in, char* out) {
  const __m256i quote = _mm256_set1_epi8('"');
  const __m256i backslash = _mm256_set1_epi8('\\');
  const __m256i lastControl = _mm256_set1_epi8(0x1f);
  Run run;
  while (run.read + 32 <= in.size()) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in.data() + run.read));
    // The store ends at or before in.size(): written never passes read.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + run.written), v);
    const __m256i stops =
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, quote), _mm256_cmpeq_epi8(v, backslash)),
                        // v <= 0x1f, unsigned, exactly when min(v, 0x1f) == v.
                        _mm256_cmpeq_epi8(_mm256_min_epu8(v, lastControl), v));
    const auto mask = static_cast<unsigned>(_mm256_movemask_epi8(stops));
    if (!mask) {
      run.read += 32;
      run.written += 32;
      continue;
    }
    const auto plain = static_cast<size_t>(__builtin_ctz(mask));
    run.read += plain;
    run.written += plain;
    const char decoded =
        in[run.read] == '\\' && run.read + 1 < in.size() ? simpleEscape(in[run.read + 1]) : 0;
    if (!decoded) return run;
    out[run.written++] = decoded;
    run.read += 2;
  }
  const Run tail = unescapeRunScalar(in.substr(run.read), out + run.written);
  return {run.read + tail.read, run.written + tail.written};
}
#endif

Run unescapeRun(std::string_view in, char* out) {
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return unescapeRunAvx2(in, out);
#endif
  return unescapeRunScalar(in, out);
}

std::optional<uint32_t> hex4(std::string_view s) {
  uint32_t value = 0;
  for (char c : s.substr(0, 4)) {
    value <<= 4;
    if (c >= '0' && c <= '9')
      value |= static_cast<uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f')
      value |= static_cast<uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      value |= static_cast<uint32_t>(c - 'A' + 10);
    else
      return std::nullopt;
  }
  return value;
}

// The UTF-8 bytes of `cp` at `out`. Not text::encodeRune: a service that escapes all non-ASCII
// text sends one escape per character, which should not cost an allocation each.
void appendUtf8(char*& out, uint32_t cp) {
  if (cp < 0x80) {
    *out++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out++ = static_cast<char>(0xc0 | (cp >> 6));
    *out++ = static_cast<char>(0x80 | (cp & 0x3f));
  } else if (cp < 0x10000) {
    *out++ = static_cast<char>(0xe0 | (cp >> 12));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    *out++ = static_cast<char>(0x80 | (cp & 0x3f));
  } else {
    *out++ = static_cast<char>(0xf0 | (cp >> 18));
    *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    *out++ = static_cast<char>(0x80 | (cp & 0x3f));
  }
}

using Escape = AnswerStream::Escape;

// `out` has room for the four bytes the longest escape decodes to.
Escape decodeEscape(std::string_view s, char*& out) {
  if (s.size() < 2) return {};
  if (const char c = simpleEscape(s[1])) {
    *out++ = c;
    return {2};
  }
  if (s[1] != 'u') return {0, "Invalid escape character in string."};
  if (s.size() < 6) return {};
  const auto high = hex4(s.substr(2));
  if (!high) return {0, "Incorrect hex digit after \\u escape in string."};
  // A lone low surrogate is no character: U+FFFD, as the decoder writes it.
  if (*high < 0xd800 || *high > 0xdbff) {
    appendUtf8(out, *high >= 0xdc00 && *high <= 0xdfff ? 0xfffd : *high);
    return {6};
  }
  if (s.size() < 12 && (s.size() < 7 || s[6] == '\\') && (s.size() < 8 || s[7] == 'u')) return {};
  const auto low = s.size() >= 12 && s[6] == '\\' && s[7] == 'u' ? hex4(s.substr(8)) : std::nullopt;
  if (!low || *low < 0xdc00 || *low > 0xdfff) return {0, "The surrogate pair in string is invalid."};
  appendUtf8(out, 0x10000 + ((*high - 0xd800) << 10) + (*low - 0xdc00));
  return {12};
}

}  // namespace

void AnswerStream::reserve(size_t announced) {
  announced_ = announced;
  net::reserveBody(raw_, announced);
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
  if (streaming_) flushText();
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
    if (topLevel && expectKey_) {
      keyStart_ = raw_.size();
      stringIsKey_ = true;
      expectKey_ = false;
    } else {
      stringIsKey_ = false;
      if (topLevel && expectValue_) {
        expectValue_ = false;
        if (keyIsStreamed()) return startText(i);
      }
    }
    raw_ += c;
    mode_ = Mode::InString;
    return i + 1;
  }
  raw_ += c;
  if (c == '{' || c == '[') {
    if (++depth_ == 1) {
      expectKey_ = true;
      membersEnd_ = raw_.size();
    }
    expectValue_ = false;
  } else if (c == '}' || c == ']') {
    // The top level is closed: whatever follows is the decoder's to judge.
    if (--depth_ <= 0) mode_ = Mode::Plain;
  } else if (topLevel && c == ',') {
    membersEnd_ = raw_.size() - 1;
    expectKey_ = true;
  } else if (topLevel && c == ':') {
    expectValue_ = true;
  } else if (!space) {
    expectValue_ = false;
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
  if (decided_) {
    error_ = repeatedMember(streamed_.key);
    return std::string_view::npos;
  }
  decided_ = true;
  std::string members = raw_.substr(0, membersEnd_) + "}";
  const auto before = decodeInPlace(members);
  streaming_ = before && before->is_object() && streamed_.startsNow(*before);
  streamed_.written = streaming_;
  if (!streaming_) net::reserveBody(text_, announced_);
  raw_ += "\"\"";
  mode_ = Mode::Text;
  return i + 1;
}

// The member's text up to its closing quote, unescaped.
size_t AnswerStream::takeText(std::string_view piece, size_t i) {
  while (i < piece.size()) {
    Run run;
    const size_t had = text_.size();
    text_.resize_and_overwrite(had + piece.size() - i, [&](char* data, size_t) {
      run = unescapeRun(piece.substr(i), data + had);
      return had + run.written;
    });
    const size_t at = i + run.read;
    if (at == piece.size()) return at;
    const char c = piece[at];
    if (c == '"') {
      if (streaming_) flushText();
      mode_ = Mode::Scanning;
      return at + 1;
    }
    if (c != '\\') return fail("Invalid encoding in string.", at);
    const Escape escape = takeEscape(piece.substr(at));
    if (escape.error) return fail(escape.error, at);
    if (escape.length == 0) {
      pendingEscape_ = piece.substr(at);
      return piece.size();
    }
    i = at + escape.length;
  }
  return i;
}

AnswerStream::Escape AnswerStream::takeEscape(std::string_view s) {
  char decoded[4];
  char* end = decoded;
  const Escape escape = decodeEscape(s, end);
  text_.append(decoded, static_cast<size_t>(end - decoded));
  return escape;
}

void AnswerStream::flushText() {
  if (text_.empty()) return;
  streamed_.out->write(text_);
  text_.clear();
}

std::optional<std::string> AnswerStream::takeHeld() {
  if (!decided_ || streaming_ || mode_ == Mode::Text) return std::nullopt;
  return std::move(text_);
}

// An escape cut by the end of the last piece, completed from this one.
size_t AnswerStream::finishPendingEscape(std::string_view piece, size_t i) {
  const size_t held = pendingEscape_.size();
  pendingEscape_.append(piece.substr(i, 12));
  const Escape escape = takeEscape(pendingEscape_);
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
