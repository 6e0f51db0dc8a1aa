// The answer read as it arrives: whichever way the body is cut into pieces, the streamed text
// and the kept rest together say what the whole body says.
#include "client/answer_stream.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client/decode.h"
#include "result/fields.h"

namespace vx::client {
namespace {

struct StreamOutcome {
  bool written = false;
  std::string out;
  nlohmann::json before;  // what startsNow was shown
  nlohmann::json rest;    // the kept rest, decoded (null when it does not decode), a held text put back
  bool held = false;
  std::string error;
  std::string restError;  // why the rest does not decode
};

// Feeds `body` in pieces of `pieceSize` bytes (0: whole), streaming "content" when `success` is
// true before it.
StreamOutcome streamBody(const std::string& body, size_t pieceSize) {
  StreamOutcome outcome;
  StringWriter out;
  StreamedText content{"content", &out, [&](const nlohmann::json& before) {
                         outcome.before = before;
                         return before.value("success", false) == true;
                       }};
  AnswerStream stream(content);
  stream.reserve(body.size());
  const size_t step = pieceSize ? pieceSize : body.size();
  for (size_t at = 0; at < body.size(); at += step) {
    if (!stream.feed(std::string_view(body).substr(at, step))) break;
  }
  if (stream.error()) outcome.error = stream.error()->message;
  auto rest = decodeInPlace(stream.rest());
  if (rest) outcome.rest = *rest;
  if (!rest) outcome.restError = rest.error().message;
  if (auto held = stream.takeHeld()) {
    outcome.held = true;
    outcome.rest["content"] = *held;
  }
  outcome.written = content.written;
  outcome.out = out.text();
  return outcome;
}

TEST(AnswerStream, StreamsTheContentWhenSuccessComesFirstWhateverThePieces) {
  const std::string body =
      R"({ "success" : true, "hint": "h", "content": "line\nnext \u00e9 \ud83d\ude00 \"q\" \\ \/ \b\f\r\t)"
      R"( end", "warning": "w", "n": [1, {"content": "inner"}]})";
  const std::string text = "line\nnext \xc3\xa9 \xf0\x9f\x98\x80 \"q\" \\ / \b\f\r\t end";
  for (size_t piece : {size_t{0}, size_t{1}, size_t{2}, size_t{5}, size_t{7}, size_t{13}}) {
    SCOPED_TRACE(piece);
    const StreamOutcome got = streamBody(body, piece);
    EXPECT_EQ(got.error, "");
    EXPECT_TRUE(got.written);
    EXPECT_EQ(got.out, text);
    EXPECT_EQ(got.before, (nlohmann::json{{"success", true}, {"hint", "h"}}));
    EXPECT_EQ(got.rest, (nlohmann::json{{"success", true},
                                        {"hint", "h"},
                                        {"content", ""},
                                        {"warning", "w"},
                                        {"n", {1, {{"content", "inner"}}}}}));
  }
}

TEST(AnswerStream, ALongTextComesOutWhole) {
  std::string text;
  for (int i = 0; i < 5000; ++i)
    text += i % 37 == 0 ? "\n\"\\\x01\xc3\xa9\xf0\x9f\x98\x80" : std::string(1, 'a' + i % 26);
  const std::string body = nlohmann::ordered_json{{"success", true}, {"content", text}}.dump();
  for (size_t piece : {size_t{0}, size_t{1}, size_t{17}, size_t{4096}}) {
    SCOPED_TRACE(piece);
    const StreamOutcome got = streamBody(body, piece);
    EXPECT_EQ(got.error, "");
    EXPECT_TRUE(got.written);
    EXPECT_TRUE(got.out == text);
  }
}

// When the order does not allow, the answer comes out as the decoder reads it whole; the text is
// held on its own when there is one to hold.
TEST(AnswerStream, HoldsWhenTheOrderDoesNotAllow) {
  struct Case {
    std::string body;
    bool held;
  };
  const Case cases[] = {
      {R"({"content": "x\ny \u00e9", "success": true})", true},  // content before success
      {R"({"success": false, "content": "x"})", true},           // the caller declines
      {R"({"data": {"success": true, "content": "x"}})", false},
      {R"([{"success": true, "content": "x"}])", false},
      {R"(null)", false},
      {R"({"success": true, "contents": "x"})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    for (size_t piece : {size_t{0}, size_t{1}, size_t{3}}) {
      std::string whole = c.body;
      const StreamOutcome got = streamBody(c.body, piece);
      EXPECT_FALSE(got.written);
      EXPECT_EQ(got.out, "");
      EXPECT_EQ(got.held, c.held);
      EXPECT_EQ(got.rest, *decodeInPlace(whole));
    }
  }
}

// The cases where streaming could differ from the whole answer: a text met twice, a text after
// which `success` comes again, a lone surrogate. The answer ends the same way read either way;
// what went out before a repeated member was met is all that differs.
TEST(AnswerStream, EndsAsTheWholeAnswerReadsIt) {
  struct Case {
    std::string body;
    std::string out;      // written as it arrived
    std::string content;  // the answer's content, when it decodes
    std::string error;    // why it does not
  };
  const std::string replacement = "\xef\xbf\xbd";
  const Case cases[] = {
      {R"({"success": true, "content": "a", "content": "b"})", "a", "", R"(repeated member "content")"},
      {R"({"content": "a", "success": true, "content": "b"})", "", "", R"(repeated member "content")"},
      {R"({"success": true, "content": "a", "success": true})", "a", "", R"(repeated member "success")"},
      {R"({"success": true, "success": false, "content": "a"})", "", "", R"(repeated member "success")"},
      {R"({"success": true, "content": "x\udc00y"})", "x" + replacement + "y", "x" + replacement + "y", ""},
      {R"({"content": "\udfff", "success": true})", "", replacement, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    std::string whole = c.body;
    const auto decoded = decodeInPlace(whole);
    EXPECT_EQ(decoded ? "" : decoded.error().message, c.error);
    if (decoded) {
      EXPECT_EQ(result::text(*decoded, "content"), c.content);
    }
    for (size_t piece : {size_t{0}, size_t{1}, size_t{4}}) {
      SCOPED_TRACE(piece);
      const StreamOutcome got = streamBody(c.body, piece);
      EXPECT_EQ(got.out, c.out);
      EXPECT_EQ(got.error.empty() ? got.restError : got.error, c.error);
      if (c.error.empty()) {
        EXPECT_EQ(got.written ? got.out : result::text(got.rest, "content"), c.content);
      }
    }
  }
}

TEST(AnswerStream, AnEscapedKeyIsTheSameKey) {
  const StreamOutcome got = streamBody(R"({"success":true,"cont\u0065nt":"a\u0062c"})", 1);
  EXPECT_TRUE(got.written);
  EXPECT_EQ(got.out, "abc");
}

TEST(AnswerStream, AMalformedStreamedTextStopsWithTheDecodersWords) {
  struct Case {
    std::string text;  // the content member's raw text, between its quotes
    std::string error;
  };
  const Case cases[] = {
      {R"(ab\x)", "Invalid escape character in string. at offset 32"},
      {R"(ab\u12G4)", "Incorrect hex digit after \\u escape in string. at offset 32"},
      {R"(ab\ud800x)", "The surrogate pair in string is invalid. at offset 32"},
      {R"(ab\ud800\u0041)", "The surrogate pair in string is invalid. at offset 32"},
      {"ab\ncd", "Invalid encoding in string. at offset 32"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    for (size_t piece : {size_t{0}, size_t{1}, size_t{4}}) {
      const StreamOutcome got = streamBody(R"({"success": true, "content": ")" + c.text + "\"}", piece);
      EXPECT_EQ(got.error, c.error);
      EXPECT_EQ(got.out, "ab");
    }
  }
}

}  // namespace
}  // namespace vx::client
