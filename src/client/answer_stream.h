// Reading an answer body as it arrives, so that a large text member can go straight to its
// destination instead of being held: a 100 MB file's content then costs no memory at all.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "base/writer.h"

namespace vx::client {

// A text member of the answer's top-level object, written to `out` as it arrives when the
// members before it allow. The answer's order decides: when the member comes before what the
// caller must know first, it is held, and the decoded answer holds it as without a StreamedText.
struct StreamedText {
  std::string key;
  Writer* out = nullptr;
  // Called once, when the member starts, with the members before it (an object); true writes
  // the text out from then on.
  std::function<bool(const nlohmann::json& before)> startsNow;
  bool written = false;  // the text went to `out`; the decoded answer holds it as ""
};

// Takes an answer body piece by piece. Everything is kept for decoding at the end, except the
// text of the streamed member: it goes out as it arrives when the members before it allow, or
// else is unescaped into a buffer of its own (takeHeld()), so that a large text is never held
// twice. Its escapes are checked as strictly as the decoder checks the rest.
class AnswerStream {
 public:
  explicit AnswerStream(StreamedText& streamed) : streamed_(streamed) {}

  // Makes room once for a body of the announced length.
  void reserve(size_t announced);
  // Takes the next piece. False stops the transfer: the streamed text is malformed, or the member
  // came twice (error()).
  bool feed(std::string_view piece);
  // Why feed() stopped the transfer, as the decoder words it ("... at offset N", or
  // repeatedMember()).
  const std::optional<Error>& error() const { return error_; }
  // The body without the streamed member's text, for decoding; used up by it.
  std::string& rest() { return raw_; }
  // The member's text when it was held rather than written: it belongs in the decoded rest.
  // Nothing when it went out or never came.
  std::optional<std::string> takeHeld();

 private:
  enum class Mode {
    Scanning,  // outside strings, until the streamed member is met
    InString,  // inside a string that is kept
    Text,      // inside the streamed member's text
    Plain,     // nothing more to look for: the rest is only kept
  };
  // The streamed member, once met, goes out as it arrives or is held.
  enum class Member { Unmet, Held, Streaming };
  // What the top level's next token is, as far as the streamed member matters.
  enum class Expect { Other, Key, Value };

  size_t scan(std::string_view piece, size_t i);
  size_t keepString(std::string_view piece, size_t i);
  size_t startText(size_t i);
  size_t takeText(std::string_view piece, size_t i);
  size_t finishPendingEscape(std::string_view piece, size_t i);
  bool keyIsStreamed() const;
  void flushText();
  // Records the malformed escape at `at` of the current piece; answers npos, which ends the piece.
  size_t fail(const char* what, size_t at);

  StreamedText& streamed_;
  std::string raw_;
  // The member's text, unescaped: a piece's worth until it is written, or all of it when held.
  std::string text_;
  size_t announced_ = 0;  // the body's announced length, or 0
  Member member_ = Member::Unmet;
  std::optional<Error> error_;
  Mode mode_ = Mode::Scanning;
  size_t fed_ = 0;  // bytes taken before the current piece
  int depth_ = 0;   // open objects and arrays
  Expect expect_ = Expect::Other;
  bool stringIsKey_ = false;
  bool escaped_ = false;       // the kept string's last byte was a backslash
  size_t keyStart_ = 0;        // where the last top-level key starts in raw_, quote included
  size_t keyEnd_ = 0;          // and ends, quote included
  size_t membersEnd_ = 0;      // raw_'s length after the last whole top-level member (or the "{")
  std::string pendingEscape_;  // an escape of the streamed text cut by the piece's end
};

}  // namespace vx::client
