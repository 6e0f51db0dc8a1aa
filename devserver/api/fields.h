// Typed access to the keys of a request payload, with one error for the first key of the wrong kind.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/result.h"

namespace dev::api {

// Reads keys of a JSON payload. An absent key or null gives the default; a key of
// another kind also gives the default and records an INVALID_ARGUMENT failure, so a
// handler reads every key first and then checks `error()` once.
class Fields {
 public:
  explicit Fields(const nlohmann::json& body) : body_(body) {}

  std::string text(std::string_view key, std::string fallback = "");
  int64_t integer(std::string_view key, int64_t fallback);
  bool flag(std::string_view key, bool fallback = false);
  std::optional<double> number(std::string_view key);
  // An array of texts; any other element kind is an error.
  std::vector<std::string> texts(std::string_view key);
  bool has(std::string_view key) const;

  // Records a failure of the caller's own checks (a missing required key, a bad value).
  void fail(std::string message);
  const std::optional<ToolError>& error() const { return error_; }

 private:
  const nlohmann::json* find(std::string_view key) const;
  void wrongKind(std::string_view key, std::string_view want);

  const nlohmann::json& body_;
  std::optional<ToolError> error_;
};

}  // namespace dev::api
