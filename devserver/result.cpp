// Tool result helpers.
#include "result.h"

namespace dev {

// Builds the tools' JSON answers; for a failure, the error's extra members are copied first, so
// `success` and `error` override any of the same name.
nlohmann::json failureResult(const ToolError& error) {
  nlohmann::json result = error.extra.is_object() ? error.extra : nlohmann::json::object();
  result["success"] = false;
  result["error"] = {{"code", error.code}, {"message", error.message}};
  return result;
}

nlohmann::json successResult() { return {{"success", true}}; }

std::string dumpResult(const nlohmann::json& result) {
  // Bytes that are not valid UTF-8 are replaced, where the default handler would throw.
  return result.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace dev
