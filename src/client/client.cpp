// Service client: request forms, authentication headers and answer decoding.
#include "client/client.h"

#include <cmath>

#include <fmt/format.h>

#include "base/exit.h"
#include "client/decode.h"
#include "client/multipart.h"
#include "client/updater.h"

namespace vx::client {

namespace {

constexpr std::chrono::seconds kRequestTimeout{300};
constexpr std::chrono::seconds kUploadTimeout{600};

// JSON cannot carry NaN or infinities; refuse them instead of sending null.
bool hasNonFinite(const nlohmann::json& v) {
  if (v.is_number_float()) return !std::isfinite(v.get<double>());
  if (v.is_structured()) {
    for (const auto& item : v) {
      if (hasNonFinite(item)) return true;
    }
  }
  return false;
}

net::Request makeRequest(std::string method, std::string url, const std::string& contentType,
                         std::string_view body, std::chrono::seconds timeout) {
  net::Request request;
  request.method = std::move(method);
  request.url = std::move(url);
  request.headers = {{"Content-Type", contentType}};
  request.body = body;
  request.timeout = timeout;
  return request;
}

}  // namespace

void Client::setAuthHeaders(net::Request& request) const {
  request.headers.emplace_back("User-Agent", config_.UserAgent);
  if (!config_.NuvoToken.empty()) {
    request.credential = {"Nuvo-Token", config_.NuvoToken};
  } else if (!config_.AppKey.empty()) {
    request.credential = {"APPTOKEN", config_.AppKey};
  }
}

Answer Client::Post(const std::string& path, const nlohmann::json& payload) {
  if (hasNonFinite(payload)) return fail("marshal error: json: unsupported value: non-finite number");
  std::string body;
  try {
    body = payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
  } catch (const nlohmann::json::exception& e) {
    return fail(fmt::format("marshal error: {}", e.what()));
  }
  return roundTrip(makeRequest("POST", config_.BaseURL + path, "application/json", body, kRequestTimeout));
}

Answer Client::Get(const std::string& path) {
  return roundTrip(makeRequest("GET", config_.BaseURL + path, "application/json", {}, kRequestTimeout));
}

Answer Client::Upload(const std::string& path, const std::map<std::string, std::string>& fields,
                      const std::vector<std::string>& filePaths, const std::vector<std::string>& fileNames,
                      std::function<void(int64_t, int64_t)> onProgress) {
  auto body = buildMultipart(fields, filePaths, fileNames);
  if (!body) return std::unexpected(body.error());
  net::Request request =
      makeRequest("POST", config_.BaseURL + path, body->contentType(), body->bytes, kUploadTimeout);
  request.onUploadProgress = std::move(onProgress);
  return roundTrip(std::move(request));
}

Answer Client::roundTrip(net::Request request) {
  setAuthHeaders(request);
  auto [response, failure] = net::send(request);
  if (failure) {
    if (failure->kind == net::FailureKind::Read) return fail("read body: " + failure->message);
    io_.err.write(fmt::format("error [NETWORK]: {}\n", failure->message));
    exitProcess(2);
  }
  return decodeResponse(*response);
}

Answer Client::decodeResponse(net::Response& response) {
  maybeSpawnUpdater(response.header("X-VX-CLI-Refresh"));
  if (config_.JSON) {
    io_.out.write(response.body);
    return std::optional<ToolResult>();
  }
  auto decoded = decodeInPlace(response.body);
  if (!decoded) return std::unexpected(wrapError("decode response", decoded.error()));
  ToolResult result = std::move(*decoded);
  if (!result.is_object() && !result.is_null()) {
    return fail(
        fmt::format("decode response: json: cannot unmarshal {} into a tool result", result.type_name()));
  }
  if (response.status == 426) maybeSpawnUpdater("1");
  if (result.is_null()) return std::optional<ToolResult>();
  return std::optional<ToolResult>(std::move(result));
}

std::string userAgent(const std::string& version) {
#if defined(_WIN32)
  constexpr const char* kOS = "windows";
#elif defined(__APPLE__)
  constexpr const char* kOS = "darwin";
#else
  constexpr const char* kOS = "linux";
#endif
#if defined(__x86_64__) || defined(_M_X64)
  constexpr const char* kArch = "amd64";
#elif defined(__aarch64__) || defined(_M_ARM64)
  constexpr const char* kArch = "arm64";
#elif defined(__i386__)
  constexpr const char* kArch = "386";
#else
  constexpr const char* kArch = "unknown";
#endif
  return "vx-cli/" + version + " (" + kOS + "/" + kArch + ")";
}

}  // namespace vx::client
