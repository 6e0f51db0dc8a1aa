// The JSON-string unescaping kernel: both paths stop where the caller must take over and agree
// byte for byte, and single escapes decode as the whole-answer decoder reads them.
#include "client/json_unescape.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vx::client {
namespace {

using RunFn = UnescapeRun (*)(std::string_view, char*);

struct RunOutcome {
  size_t read = 0;
  std::string out;
};

RunOutcome runWith(RunFn run, std::string_view in) {
  std::string out(in.size(), '\0');
  const UnescapeRun got = run(in, out.data());
  out.resize(got.written);
  return {got.read, out};
}

// The AVX2 path, or the reason this machine cannot run it.
RunFn avx2OrSkipReason(std::string& reason) {
#if defined(__x86_64__)
  if (hasAvx2()) return unescapeRunAvx2;
  reason = "this processor has no AVX2";
#else
  reason = "AVX2 exists only on x86-64";
#endif
  return nullptr;
}

// Each stop is placed both inside the first 32-byte block and past it, where the AVX2 path has
// copied whole blocks before it.
void expectStops(RunFn run) {
  const std::string pad(40, 'a');
  struct Case {
    const char* name;
    std::string in;
    size_t read;
    std::string out;
  };
  const Case cases[] = {
      {"Plain", "hello", 5, "hello"},
      {"Empty", "", 0, ""},
      {"Quote", "ab\"cd", 2, "ab"},
      {"SimpleEscapes", R"(\"\\\/\b\f\n\r\t)", 16, "\"\\/\b\f\n\r\t"},
      {"UnicodeEscapeLeftToTheCaller", R"(a\u0041)", 1, "a"},
      {"UnknownEscapeLeftToTheCaller", R"(a\x)", 1, "a"},
      {"EscapeCutByTheEnd", "a\\", 1, "a"},
      {"ControlCharacter", "a\x1f", 1, "a"},
      {"Nul", std::string("a\0b", 3), 1, "a"},
      {"HighBytesArePlain", "\xc3\xa9\x7f\xff", 4, "\xc3\xa9\x7f\xff"},
      {"LongPlain", pad + pad, 80, pad + pad},
      {"QuoteAfterABlock", pad + "\"", 40, pad},
      {"EscapeAcrossABlockEnd", std::string(31, 'a') + "\\n" + pad, 73, std::string(31, 'a') + "\n" + pad},
      {"EscapesInOneBlock", pad + R"(\n\t\\)" + pad + "\"", 86, pad + "\n\t\\" + pad},
      {"EscapeCutAfterABlock", pad + "\\", 40, pad},
      {"LastControlAfterABlock", pad + "\x1f", 40, pad},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunOutcome got = runWith(run, c.in);
    EXPECT_EQ(got.read, c.read);
    EXPECT_EQ(got.out, c.out);
  }
}

TEST(UnescapeRun, ScalarStopsWhereTheCallerTakesOver) { expectStops(unescapeRunScalar); }

TEST(UnescapeRun, Avx2StopsWhereTheCallerTakesOver) {
  std::string reason;
  RunFn avx2 = avx2OrSkipReason(reason);
  if (!avx2) GTEST_SKIP() << reason;
  expectStops(avx2);
}

// Random texts rich in what either path stops at, of every length around the block size.
TEST(UnescapeRun, Avx2AgreesWithScalar) {
  std::string reason;
  RunFn avx2 = avx2OrSkipReason(reason);
  if (!avx2) GTEST_SKIP() << reason;
  std::string alphabet = "aaaaaaaaaaaaaaaa\\\\\"nu\x1f\x20\x7f\x80\xff";
  alphabet += '\0';
  std::mt19937 random(20261216);
  for (int i = 0; i < 20000; ++i) {
    std::string in(random() % 130, 'a');
    for (char& c : in) c = alphabet[random() % alphabet.size()];
    SCOPED_TRACE(testing::PrintToString(in));
    const RunOutcome scalar = runWith(unescapeRunScalar, in);
    const RunOutcome fast = runWith(avx2, in);
    ASSERT_EQ(fast.read, scalar.read);
    ASSERT_EQ(fast.out, scalar.out);
  }
}

TEST(DecodeEscape, DecodesOneEscapeOrSaysWhyNot) {
  struct Case {
    const char* in;
    size_t length;
    std::string out;
    std::string error;
  };
  const Case cases[] = {
      {R"(\n)", 2, "\n", ""},
      {R"(\u0041rest)", 6, "A", ""},
      {R"(\u00e9)", 6, "\xc3\xa9", ""},
      {R"(\u20AC)", 6, "\xe2\x82\xac", ""},
      {R"(\ud83d\ude00)", 12, "\xf0\x9f\x98\x80", ""},
      {R"(\udc00)", 6, "\xef\xbf\xbd", ""},  // a lone low surrogate
      // Cut by the end: nothing yet, no error.
      {"\\", 0, "", ""},
      {R"(\u12)", 0, "", ""},
      {R"(\ud800)", 0, "", ""},
      {R"(\ud800\)", 0, "", ""},
      {R"(\ud800\u)", 0, "", ""},
      {R"(\ud800\udc0)", 0, "", ""},
      {R"(\x)", 0, "", "Invalid escape character in string."},
      {R"(\u12G4)", 0, "", "Incorrect hex digit after \\u escape in string."},
      {R"(\ud800x)", 0, "", "The surrogate pair in string is invalid."},
      {R"(\ud800\n)", 0, "", "The surrogate pair in string is invalid."},
      {R"(\ud800\u0041)", 0, "", "The surrogate pair in string is invalid."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    char buffer[4];
    char* end = buffer;
    const Escape got = decodeEscape(c.in, end);
    EXPECT_EQ(got.length, c.length);
    EXPECT_EQ(std::string(buffer, end), c.out);
    EXPECT_EQ(got.error ? std::string(got.error) : "", c.error);
  }
}

}  // namespace
}  // namespace vx::client
