// Tool result helpers.
#include "api/result.h"

namespace dev::api {

// Builds the JSON answers of the endpoints and writes them out in a fixed member order.
// failureResult() starts from the error's extra keys and sets `success` and `error` last, so an
// extra key of either name cannot replace them.
nlohmann::json failureResult(const ToolError& error) {
  nlohmann::json result = error.extra.is_object() ? error.extra : nlohmann::json::object();
  result["success"] = false;
  result["error"] = {{"code", error.code}, {"message", error.message}};
  return result;
}

nlohmann::json successResult() { return {{"success", true}}; }

namespace {

std::string dumpValue(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string dumpResult(const nlohmann::json& result) {
  if (!result.is_object()) return dumpValue(result);
  std::string out = "{";
  auto member = [&out](const std::string& key, const nlohmann::json& value) {
    if (out.size() > 1) out += ',';
    out += dumpValue(key);
    out += ':';
    out += dumpValue(value);
  };
  // A missing key leaves its iterator at end(), which the loop below never compares as a current
  // element, so neither lookup needs a special case there.
  const auto success = result.find("success");
  const auto content = result.find("content");
  if (success != result.end()) member("success", *success);
  for (auto it = result.begin(); it != result.end(); ++it) {
    if (it != success && it != content) member(it.key(), it.value());
  }
  if (content != result.end()) member("content", *content);
  out += '}';
  return out;
}

}  // namespace dev::api
