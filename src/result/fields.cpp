// Tool result accessors.
#include "result/fields.h"

#include <cmath>
#include <limits>

namespace vx::result {

namespace {

// The value at `key` when `r` is an object that holds it.
const Json* find(const Json& r, std::string_view key) {
  if (!r.is_object()) return nullptr;
  auto it = r.find(key);
  // The pointer leads into `r` itself. A key holding JSON null still yields a pointer, which is
  // how `has` with `Kind::Any` tells a null value from an absent key.
  return it == r.end() ? nullptr : &*it;
}

// Function-local, so a reader called during another file's static initialisation still finds them.
const Json& emptyArray() {
  static const Json kEmpty = Json::array();
  return kEmpty;
}
const Json& emptyObject() {
  static const Json kEmpty = Json::object();
  return kEmpty;
}

}  // namespace

bool is(const Json& v, Kind kind) {
  switch (kind) {
    case Kind::Any:
      return true;
    case Kind::Text:
      return v.is_string();
    case Kind::Number:
      return v.is_number();
    case Kind::Boolean:
      return v.is_boolean();
    case Kind::Array:
      return v.is_array();
    case Kind::Object:
      return v.is_object();
  }
  // Reached only by a value outside the enumerators, since each of them returns above.
  return false;
}

bool has(const Json& r, std::string_view key, Kind kind) {
  const Json* v = find(r, key);
  return v && is(*v, kind);
}

std::string_view asText(const Json& v) {
  // The view must be built from a reference to the stored string; a string returned by value would
  // die here and leave the view dangling.
  return v.is_string() ? std::string_view(v.get_ref<const std::string&>()) : std::string_view();
}

// Returns a reference to the argument or to the shared empty array, so a temporary must not be
// passed and the result kept.
const Json& asArray(const Json& v) { return v.is_array() ? v : emptyArray(); }

const Json& asObject(const Json& v) { return v.is_object() ? v : emptyObject(); }

std::string_view textView(const Json& r, std::string_view key) {
  const Json* v = find(r, key);
  return v ? asText(*v) : std::string_view();
}

std::string text(const Json& r, std::string_view key) { return std::string(textView(r, key)); }

double number(const Json& r, std::string_view key) {
  const Json* v = find(r, key);
  // Integers are converted too, and beyond 2^53 they may round: 9007199254740993 becomes
  // 9007199254740992.
  return v && v->is_number() ? v->get<double>() : 0.0;
}

bool isTrue(const Json& r, std::string_view key) {
  const Json* v = find(r, key);
  return v && v->is_boolean() && v->get<bool>();
}

const Json& array(const Json& r, std::string_view key) {
  const Json* v = find(r, key);
  return v ? asArray(*v) : emptyArray();
}

const Json& object(const Json& r, std::string_view key) {
  const Json* v = find(r, key);
  return v ? asObject(*v) : emptyObject();
}

int64_t truncToInt64(double v) {
  // NaN fails both comparisons below and would reach the cast, which is undefined for it and for
  // values out of range.
  if (std::isnan(v)) return 0;
  // 2^63 is exactly representable; anything at or beyond it saturates.
  if (v >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
  if (v <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  // In range by now, so the cast just drops the fraction: -2.7 gives -2.
  return static_cast<int64_t>(v);
}

}  // namespace vx::result
