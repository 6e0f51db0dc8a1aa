// Reading tool results: a key counts only when present and of the expected kind, else the default.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vx::text {

using Json = nlohmann::json;

// The text at `key`, or empty.
std::string text(const Json& r, std::string_view key);
// The number at `key` as a double, or 0.
double number(const Json& r, std::string_view key);
// True only for the JSON value true.
bool isTrue(const Json& r, std::string_view key);
// The array at `key`, or an empty array.
const Json& array(const Json& r, std::string_view key);
// The object at `key`, or an empty object.
const Json& object(const Json& r, std::string_view key);
// Truncates toward zero into int64; NaN gives 0 and values beyond the range saturate.
int64_t truncToInt64(double v);

}  // namespace vx::text
