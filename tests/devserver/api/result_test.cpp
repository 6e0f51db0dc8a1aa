// Tests of the wire form of tool results.
#include "api/result.h"

#include <gtest/gtest.h>

namespace {

// A client reading an answer as it arrives learns the outcome, then every note, then the text.
TEST(DumpResult, SuccessFirstContentLastTheRestSorted) {
  const nlohmann::json result = {
      {"warning", "w"}, {"content", "a\"b"}, {"success", true}, {"hint", "h"}, {"total", 2}};
  EXPECT_EQ(dev::api::dumpResult(result),
            R"({"success":true,"hint":"h","total":2,"warning":"w","content":"a\"b"})");
  EXPECT_EQ(dev::api::dumpResult({{"b", 1}, {"a", 2}}), R"({"a":2,"b":1})");
  EXPECT_EQ(dev::api::dumpResult(nlohmann::json::object()), "{}");
  // Text that is not UTF-8 is replaced, not refused.
  EXPECT_EQ(dev::api::dumpResult({{"content", "\xff"}}), "{\"content\":\"\xef\xbf\xbd\"}");
}

}  // namespace
