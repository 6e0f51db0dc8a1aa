// Tests of the tool result accessors: a key counts only when present and of the expected kind.
#include "result/fields.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace vx::result {
namespace {

// Every reader is asked for "k"; the rows cover the right kind, wrong kinds, null, absence and
// a result that is not an object at all.
TEST(ResultFields, TextTakesOnlyStrings) {
  struct Case {
    const char* json;
    std::string want;
  };
  // An empty string, a wrong kind and an absent key read alike; a caller that must tell them apart
  // needs has(). In the last two rows "k" occurs as a value, which does not make it a key.
  const Case cases[] = {
      {R"({"k": "v"})", "v"},    {R"({"k": ""})", ""},    {R"({"k": 1})", ""},
      {R"({"k": true})", ""},    {R"({"k": ["v"]})", ""}, {R"({"k": null})", ""},
      {R"({"other": "v"})", ""}, {R"(["k", "v"])", ""},   {R"("k")", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const Json r = Json::parse(c.json);
    EXPECT_EQ(text(r, "k"), c.want);
    EXPECT_EQ(textView(r, "k"), c.want);
  }
}

// A view shares the lifetime of the result it was read from, so it must not be taken from a
// temporary that ends before the view is used.
TEST(ResultFields, TextViewPointsIntoTheResult) {
  const Json r = {{"k", std::string(1 << 20, 'x')}};
  // Equal addresses prove that the view refers to the string stored in `r`; equal text would also
  // pass for a copy.
  EXPECT_EQ(textView(r, "k").data(), r["k"].get_ref<const std::string&>().data());
}

// Booleans and numeric text are not converted and read as 0, like an absent key.
TEST(ResultFields, NumberTakesEveryNumberAsADouble) {
  struct Case {
    const char* json;
    double want;
  };
  // 2^64 - 1 has no exact double. The parsed value and the expected literal both round to 2^64, so
  // the exact comparison holds.
  const Case cases[] = {
      {R"({"k": 12})", 12},
      {R"({"k": -3.7})", -3.7},
      {R"({"k": 18446744073709551615})", 18446744073709551615.0},
      {R"({"k": "12"})", 0},
      {R"({"k": true})", 0},
      {R"({"k": null})", 0},
      {R"({})", 0},
      {R"([12])", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(number(Json::parse(c.json), "k"), c.want);
  }
}

// There is no truthiness: 1 and "true" are false here, as are null and an absent key.
TEST(ResultFields, IsTrueOnlyForTrue) {
  struct Case {
    const char* json;
    bool want;
  };
  const Case cases[] = {
      {R"({"k": true})", true}, {R"({"k": false})", false}, {R"({"k": "true"})", false},
      {R"({"k": 1})", false},   {R"({"k": null})", false},  {R"({})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(isTrue(Json::parse(c.json), "k"), c.want);
  }
}

TEST(ResultFields, ArrayAndObjectFallBackToEmpty) {
  struct Case {
    const char* json;
    // At most one of the two expected values is non-empty, since both readers are run on the same
    // "k".
    Json wantArray;
    Json wantObject;
  };
  // The JSON library turns a braced pair that starts with text into an object member, so
  // Json{{"a", 1}} is {"a": 1}. Json::array is spelled out so that a list cannot be taken for one.
  const Case cases[] = {
      {R"({"k": [1, "a"]})", Json::array({1, "a"}), Json::object()},
      {R"({"k": {"a": 1}})", Json::array(), Json{{"a", 1}}},
      {R"({"k": "[]"})", Json::array(), Json::object()},
      {R"({"k": null})", Json::array(), Json::object()},
      {R"({})", Json::array(), Json::object()},
      {R"([[1]])", Json::array(), Json::object()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const Json r = Json::parse(c.json);
    EXPECT_EQ(array(r, "k"), c.wantArray);
    EXPECT_EQ(object(r, "k"), c.wantObject);
  }
}

// This is the check that separates a stored default from nothing: number() gives 0 for both {"k":
// 0} and {}, but has() is true for the first alone.
TEST(ResultFields, HasNeedsPresenceAndKind) {
  struct Case {
    const char* json;
    Kind kind;
    bool want;
  };
  const Case cases[] = {
      {R"({"k": 0})", Kind::Number, true},  // a zero is there, unlike an absent number
      {R"({"k": 0.5})", Kind::Number, true},    {R"({"k": "0"})", Kind::Number, false},
      {R"({})", Kind::Number, false},           {R"({"k": "v"})", Kind::Text, true},
      {R"({"k": false})", Kind::Boolean, true}, {R"({"k": 1})", Kind::Boolean, false},
      {R"({"k": []})", Kind::Array, true},      {R"({"k": {}})", Kind::Object, true},
      {R"({"k": []})", Kind::Object, false},    {R"({"k": null})", Kind::Any, true},  // presence alone
      {R"({"k": null})", Kind::Text, false},    {R"({"other": 1})", Kind::Any, false},
      {R"(["k"])", Kind::Any, false},
  };
  for (const Case& c : cases) {
    // The same JSON text appears with different kinds, so the kind is needed to identify a failing
    // row.
    SCOPED_TRACE(testing::Message() << c.json << " kind " << static_cast<int>(c.kind));
    EXPECT_EQ(has(Json::parse(c.json), "k", c.kind), c.want);
  }
}

// The is and as functions take the value itself instead of an object and a key, as needed when
// walking an array.
TEST(ResultFields, ElementsReadTheSameWay) {
  struct Case {
    const char* json;
    Kind kind;  // the element's own kind
    std::string wantText;
    Json wantArray;
    Json wantObject;
  };
  const Case cases[] = {
      {R"("v")", Kind::Text, "v", Json::array(), Json::object()},
      {R"(["v"])", Kind::Array, "", Json::array({"v"}), Json::object()},
      {R"({"a": "v"})", Kind::Object, "", Json::array(), Json{{"a", "v"}}},
      {R"(3)", Kind::Number, "", Json::array(), Json::object()},
      {R"(true)", Kind::Boolean, "", Json::array(), Json::object()},
  };
  // Any is left out because it matches whatever the value is; it is checked separately in the
  // loop.
  const Kind kinds[] = {Kind::Text, Kind::Number, Kind::Boolean, Kind::Array, Kind::Object};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const Json v = Json::parse(c.json);
    // Trying the five kinds on each value shows that exactly one matches, so a boolean, for
    // example, does not also pass as a number.
    for (Kind k : kinds) EXPECT_EQ(is(v, k), k == c.kind) << "kind " << static_cast<int>(k);
    EXPECT_TRUE(is(v, Kind::Any));
    EXPECT_EQ(asText(v), c.wantText);
    EXPECT_EQ(asArray(v), c.wantArray);
    EXPECT_EQ(asObject(v), c.wantObject);
  }
  // A default-constructed Json is null, which belongs to none of the specific kinds but satisfies
  // Any.
  EXPECT_FALSE(is(Json(), Kind::Object));
  EXPECT_TRUE(is(Json(), Kind::Any));
}

// Converting a double outside the range of int64_t is undefined behaviour in C++, so the limits
// have to be tested before the cast. NaN compares false with everything, so range checks alone do
// not settle it; it is expected to give 0.
TEST(ResultFields, TruncToInt64TruncatesTowardZeroAndSaturates) {
  // As a double, this maximum rounds up to 2^63. A test for values greater than it would therefore
  // let 2^63 itself through to the cast.
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  struct Case {
    double v;
    int64_t want;
  };
  const Case cases[] = {
      {12.9, 12},
      {-3.7, -3},
      {-0.5, 0},
      {0, 0},
      {9007199254740993.0, 9007199254740992},  // the double nearest, exactly
      {9223372036854775808.0, kMax},           // 2^63, one past the top
      {1e300, kMax},
      {-9223372036854775808.0, kMin},  // -2^63 itself fits
      {-1e300, kMin},
      {std::numeric_limits<double>::infinity(), kMax},
      {-std::numeric_limits<double>::infinity(), kMin},
      {std::nan(""), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(truncToInt64(c.v), c.want);
  }
}

}  // namespace
}  // namespace vx::result
