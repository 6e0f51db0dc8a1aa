// The service client: every tools request of the process goes through one Client.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "base/writer.h"
#include "net/http.h"

namespace vx::client {

using ToolResult = nlohmann::json;
// A decoded answer, or nothing more to do (pass-through printed it, or the body was null).
using Answer = Result<std::optional<ToolResult>>;

struct ClientConfig {
  std::string BaseURL;
  std::string NuvoToken;
  std::string UserCode;  // nothing fills it and no header carries it
  std::string AppKey;
  std::string UserAgent;
  bool JSON = false;
};

class Client {
 public:
  // `io` receives the pass-through body (out) and network errors (err).
  Client(ClientConfig config, Streams& io) : config_(std::move(config)), io_(io) {}

  // POSTs `payload` as JSON. A request that cannot be built or sent ends the process with
  // status 2 after "error [NETWORK]: ...". Errors: "marshal error: %w", "read body: %w",
  // "decode response: %w".
  Answer Post(const std::string& path, const nlohmann::json& payload);
  Answer Get(const std::string& path);
  // Sends `fields` and the files as one multipart form. Errors also "open file %s: %w",
  // "copy file %s: %w"; nothing is sent then.
  // `onProgress`, when given, is called while the body is sent (bytes sent, bytes in all).
  Answer Upload(const std::string& path, const std::map<std::string, std::string>& fields,
                const std::vector<std::string>& filePaths, const std::vector<std::string>& fileNames,
                std::function<void(int64_t, int64_t)> onProgress = {});

  const ClientConfig& config() const { return config_; }

 private:
  Answer roundTrip(net::Request request);
  // Consumes the body: it is decoded in place.
  Answer decodeResponse(net::Response& response);
  void setAuthHeaders(net::Request& request) const;

  ClientConfig config_;
  Streams& io_;
};

// "vx-cli/<version> (<os>/<arch>)" with the platform's short names.
std::string userAgent(const std::string& version);

}  // namespace vx::client
