// Tool result accessors.
#include "text/fields.h"

#include <cmath>
#include <limits>

namespace vx::text {

namespace {
// Reads typed values out of a JSON result. Each accessor goes through find, which gives null for a
// non-object or an absent key, then checks the kind before converting, so a number stored as the
// string "3" reads as 0.
const Json* find(const Json& r, std::string_view key) {
  if (!r.is_object()) return nullptr;
  auto it = r.find(key);
  return it == r.end() ? nullptr : &*it;
}
}  // namespace

std::string text(const Json& r, std::string_view key) {
  const Json* v = find(r, key);
  return v && v->is_string() ? v->get<std::string>() : std::string();
}

double number(const Json& r, std::string_view key) {
  const Json* v = find(r, key);
  return v && v->is_number() ? v->get<double>() : 0.0;
}

bool isTrue(const Json& r, std::string_view key) {
  const Json* v = find(r, key);
  return v && v->is_boolean() && v->get<bool>();
}

const Json& array(const Json& r, std::string_view key) {
  // Static because a reference is returned: the fallback has to outlive the call.
  static const Json kEmpty = Json::array();
  const Json* v = find(r, key);
  return v && v->is_array() ? *v : kEmpty;
}

const Json& object(const Json& r, std::string_view key) {
  static const Json kEmpty = Json::object();
  const Json* v = find(r, key);
  return v && v->is_object() ? *v : kEmpty;
}

int64_t truncToInt64(double v) {
  // NaN fails both comparisons below and would reach the cast, where its conversion is undefined.
  if (std::isnan(v)) return 0;
  // 2^63 is exactly representable; anything at or beyond it saturates.
  if (v >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
  if (v <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(v);
}

}  // namespace vx::text
