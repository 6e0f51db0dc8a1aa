// Reading tool results: a key counts only when present and of the expected kind, else the default.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vx::result {

using Json = nlohmann::json;

// The kinds a reader can expect of a value. `Any` accepts every value, null included, for keys
// whose mere presence carries the meaning.
enum class Kind { Any, Text, Number, Boolean, Array, Object };

// Whether `r` is an object holding `key` with a value of `kind`.
bool has(const Json& r, std::string_view key, Kind kind);
// The text at `key`, or empty.
std::string text(const Json& r, std::string_view key);
// The text at `key` without a copy, or empty; valid while `r` lives unchanged. For bodies large
// enough that a copy would count.
std::string_view textView(const Json& r, std::string_view key);
// The number at `key` as a double, or 0.
double number(const Json& r, std::string_view key);
// True only for the JSON value true.
bool isTrue(const Json& r, std::string_view key);
// The array at `key`, or an empty array.
const Json& array(const Json& r, std::string_view key);
// The object at `key`, or an empty object.
const Json& object(const Json& r, std::string_view key);

// Element-level forms of the above, for the entries of an array.
// Whether `v` is of `kind`.
bool is(const Json& v, Kind kind);
// `v`'s text without a copy, or empty when `v` is not a text.
std::string_view asText(const Json& v);
// `v` itself when it is an array, else an empty array.
const Json& asArray(const Json& v);
// `v` itself when it is an object, else an empty object.
const Json& asObject(const Json& v);

// Truncates toward zero into int64; NaN gives 0 and values beyond the range saturate.
int64_t truncToInt64(double v);

}  // namespace vx::result
