// Payload field access.
#include "api/fields.h"

#include <cmath>

#include <fmt/format.h>

namespace dev::api {

// Looks up keys in a borrowed JSON body and converts each to the type the caller asks for,
// treating a missing key, a null and a body that is not an object alike as absent. The typed
// readers go through find() and report a mismatch through wrongKind(), whose message fail() stores
// unless an earlier one is already there. The body is held by reference, so it must outlive the
// reader.
const nlohmann::json* Fields::find(std::string_view key) const {
  if (!body_.is_object()) return nullptr;
  auto it = body_.find(key);
  if (it == body_.end() || it->is_null()) return nullptr;
  return &*it;
}

bool Fields::has(std::string_view key) const { return find(key) != nullptr; }

void Fields::fail(std::string message) {
  if (!error_) error_ = ToolError{kInvalidArgument, std::move(message)};
}

void Fields::wrongKind(std::string_view key, std::string_view want) {
  fail(fmt::format("`{}` must be {}", key, want));
}

std::string Fields::text(std::string_view key, std::string fallback) {
  const nlohmann::json* v = find(key);
  if (!v) return fallback;
  if (!v->is_string()) {
    wrongKind(key, "a string");
    return fallback;
  }
  return v->get<std::string>();
}

int64_t Fields::integer(std::string_view key, int64_t fallback) {
  const nlohmann::json* v = find(key);
  if (!v) return fallback;
  if (v->is_number_integer()) return v->get<int64_t>();
  // Some clients send whole numbers as doubles (1.0); accept those, refuse 1.5.
  if (v->is_number_float()) {
    double d = v->get<double>();
    // The bound 9e15 lies just below 2^53 (about 9.007e15), up to which a double holds every
    // integer exactly, so the cast can neither overflow nor return a neighbouring value.
    if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9e15) return static_cast<int64_t>(d);
  }
  wrongKind(key, "an integer");
  return fallback;
}

bool Fields::flag(std::string_view key, bool fallback) {
  const nlohmann::json* v = find(key);
  if (!v) return fallback;
  if (!v->is_boolean()) {
    wrongKind(key, "a boolean");
    return fallback;
  }
  return v->get<bool>();
}

std::optional<double> Fields::number(std::string_view key) {
  const nlohmann::json* v = find(key);
  if (!v) return std::nullopt;
  if (!v->is_number()) {
    wrongKind(key, "a number");
    return std::nullopt;
  }
  return v->get<double>();
}

std::vector<std::string> Fields::texts(std::string_view key) {
  const nlohmann::json* v = find(key);
  if (!v) return {};
  std::vector<std::string> out;
  if (v->is_array()) {
    for (const auto& e : *v) {
      if (!e.is_string()) break;
      out.push_back(e.get<std::string>());
    }
    // Stopping at a non-string element leaves `out` shorter than the array, which sends the call
    // on to the error. An empty array passes as 0 == 0.
    if (out.size() == v->size()) return out;
  }
  wrongKind(key, "an array of strings");
  return {};
}

}  // namespace dev::api
