// In-place decoding of answer bodies.
#include "client/decode.h"

#include <gtest/gtest.h>

namespace vx::client {
namespace {

TEST(DecodeInPlace, LargestStringTakesOverTheBodyBuffer) {
  const std::string text = std::string(2 << 20, 'x') + "\n\"\\end";
  const std::string smaller(1 << 20, 's');
  std::string raw = R"({"a":[1,"\u00e9"],"content":")" + std::string(2 << 20, 'x') +
                    R"(\n\"\\end","other":")" + smaller + R"(","z":{"b":true}})";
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
  const Case cases[] = {{R"({"content":"short"})", {{"content", "short"}}},
                        {"\"" + std::string(1 << 20, 'y') + "\"", std::string(1 << 20, 'y')},
                        {"null", nullptr}};
  for (Case c : cases) {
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

}  // namespace
}  // namespace vx::client
