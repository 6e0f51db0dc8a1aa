// Tool results: the one JSON object every endpoint answers with, and the failure value modules return.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace dev::api {

// Failure codes shared by every endpoint.
inline constexpr const char* kNotFound = "NOT_FOUND";
inline constexpr const char* kConflict = "CONFLICT";
inline constexpr const char* kInvalidPath = "INVALID_PATH";
inline constexpr const char* kForbidden = "FORBIDDEN";
inline constexpr const char* kInvalidArgument = "INVALID_ARGUMENT";
inline constexpr const char* kNotAuthenticated = "NOT_AUTHENTICATED";
inline constexpr const char* kUnsupported = "UNSUPPORTED";
inline constexpr const char* kInternal = "INTERNAL";

// Why a request could not be served. `extra` holds further top-level keys of the
// failure result (`hint`, `similar_files`, `did_you_mean`, ...).
struct ToolError {
  std::string code;
  std::string message;
  nlohmann::json extra = nlohmann::json::object();
};

// The failure result for `error`: success false, error {code, message}, plus its extra keys.
nlohmann::json failureResult(const ToolError& error);

// A success result to be filled in by the endpoint.
nlohmann::json successResult();

// Serialises a result for the wire: `success` first and `content` last, the other members
// sorted between them, so that a client reading the answer as it arrives knows the outcome and
// every note before a file's text. Text that is not valid UTF-8 (a binary file read as text) is
// replaced rather than refused, so no file can make an answer fail.
std::string dumpResult(const nlohmann::json& result);

}  // namespace dev::api
