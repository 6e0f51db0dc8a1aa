// In-place decoding of answer bodies.
#include "client/decode.h"

#include <gtest/gtest.h>

namespace vx::client {
namespace {

// A std::string's data() is the start of its allocation, so the pointer check holds only if the
// decoded text ends up at the front of the body, although it arrives behind the "a" member and its
// own key.
TEST(DecodeInPlace, LargestStringTakesOverTheBodyBuffer) {
  // At 2 MiB plus six characters this outgrows the 1 MiB "other" value, and one buffer can serve
  // only one string.
  const std::string text = std::string(2 << 20, 'x') + "\n\"\\end";
  const std::string smaller(1 << 20, 's');
  std::string raw = R"({"a":[1,"\u00e9"],"content":")" + std::string(2 << 20, 'x') +
                    R"(\n\"\\end","other":")" + smaller + R"(","z":{"b":true}})";
  // Taken before the call, since raw may no longer own this memory afterwards.
  const char* buffer = raw.data();
  auto decoded = decodeInPlace(raw);
  ASSERT_TRUE(decoded) << decoded.error().message;
  const nlohmann::json want = {
      {"a", {1, "\xc3\xa9"}}, {"content", text}, {"other", smaller}, {"z", {{"b", true}}}};
  EXPECT_EQ(*decoded, want);
  // Not copied: the text lives where the body was.
  EXPECT_EQ((*decoded)["content"].get_ref<const std::string&>().data(), buffer);
}

TEST(DecodeInPlace, SmallOrOddDocuments) {
  struct Case {
    std::string raw;
    nlohmann::json want;
  };
  // The escaped pair d83d, de00 combines to 0x10000 + (0x3d << 10) + 0x200 = U+1F600, four UTF-8
  // bytes.
  const Case cases[] = {
      {R"({"content":"short"})", {{"content", "short"}}},
      {"\"" + std::string(1 << 20, 'y') + "\"", std::string(1 << 20, 'y')},
      {"null", nullptr},
      // A lone low surrogate is no character, in a value or a name.
      {R"({"a\udc00":"x\udfffy"})", {{"a\xef\xbf\xbd", "x\xef\xbf\xbdy"}}},
      {R"("\ud83d\ude00")", "\xf0\x9f\x98\x80"},
      // Bytes that are not UTF-8 stay as they came: these are two names.
      {"{\"cont\x97nt\":1,\"cont\xe5nt\":\"a\xff\"}", {{"cont\x97nt", 1}, {"cont\xe5nt", "a\xff"}}},
      {R"([{"a":1},{"a":2}])", {{{"a", 1}}, {{"a", 2}}}}};
  // Copied per pass, because decoding works inside the string it is given and the table is const.
  for (Case c : cases) {
    SCOPED_TRACE(c.raw.substr(0, 40));
    auto decoded = decodeInPlace(c.raw);
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(*decoded, c.want);
  }
  std::string deep =
      std::string(2000, '[') + "\"" + std::string(1 << 20, 'd') + "\"" + std::string(2000, ']');
  auto refused = decodeInPlace(deep);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "exceeded max depth");
}

// Names are compared after unescaping and within one object, nested ones included; the array of
// two objects above may reuse "a".
TEST(DecodeInPlace, ARepeatedMemberIsMalformed) {
  struct Case {
    std::string raw;
    std::string error;
  };
  const Case cases[] = {
      {R"({"success":true,"content":"a","content":"b"})", R"(repeated member "content")"},
      {R"({"success":true,"content":"a","success":false})", R"(repeated member "success")"},
      {R"({"error":{"code":"A","code":"B"}})", R"(repeated member "code")"},
      {R"({"cont\u0065nt":"a","content":"b"})", R"(repeated member "content")"},  // the same name escaped
      {R"({"\udc00":1,"\udfff":2})", "repeated member \"\xef\xbf\xbd\""},         // both U+FFFD
  };
  for (Case c : cases) {
    SCOPED_TRACE(c.raw);
    auto decoded = decodeInPlace(c.raw);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().message, c.error);
  }
}

}  // namespace
}  // namespace vx::client
