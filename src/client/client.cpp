// Service client: request forms, authentication headers and answer decoding.
#include "client/client.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/env.h"
#include "base/exit.h"
#include "base/variables.h"
#include "client/decode.h"
#include "client/multipart.h"

namespace vx::client {

namespace {

// Each public call builds a net::Request, sends it through exchange() and has answerOf() and
// decodeResponse() turn the outcome into an Answer. exchange() adds the authentication headers for
// all of them and, when config_.JSON is set, installs the sink that prints the body as it arrives.
// A Post with a StreamedText takes a second path, where an AnswerStream collects the body and a
// text it had to hold is put back after decoding. Failures come back as errors, except a failure
// to send, which ends the process in answerOf().
constexpr std::chrono::seconds kRequestTimeout{300};
constexpr std::chrono::seconds kUploadTimeout{600};
// Time for the answer of a remote run that took all its time to come back.
constexpr std::chrono::seconds kRemoteMargin{30};
// Far beyond any run a service allows; keeps the deadline arithmetic far from overflowing.
constexpr std::chrono::seconds kLongestTimeout = std::chrono::days(30);

// Codex's default sandbox blocks network access; only the user may allow it.
constexpr const char* kCodexSandboxHint =
    "hint: Codex's sandbox blocks network access; allow it for the workspace in ~/.codex/config.toml: "
    "sandbox_mode = \"workspace-write\" and, under [sandbox_workspace_write], network_access = true\n";

// JSON cannot carry NaN or infinities; refuse them instead of sending null.
bool hasNonFinite(const nlohmann::json& v) {
  if (v.is_number_float()) return !std::isfinite(v.get<double>());
  // Iterating a JSON object yields its member values, so one loop serves arrays and objects alike.
  if (v.is_structured()) {
    for (const auto& item : v) {
      if (hasNonFinite(item)) return true;
    }
  }
  return false;
}

// The compact JSON text of `payload`; fails on values JSON cannot carry.
Result<std::string> encode(const nlohmann::json& payload) {
  if (hasNonFinite(payload)) return fail("json: unsupported value: non-finite number");
  try {
    // With the strict handler dump() throws on a string that is not valid UTF-8 instead of
    // altering it; the catch makes that an error, so Post sends nothing.
    return payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
  } catch (const nlohmann::json::exception& e) {
    return fail(e.what());
  }
}

// The answer a body decodes to: an object, or null; `raw` is used up.
Result<Answer> decodeAnswer(std::string& raw) {
  auto decoded = decodeInPlace(raw);
  if (!decoded) return std::unexpected(decoded.error());
  // Only a literal null gets here: an empty body is already a parse error in decodeInPlace().
  if (decoded->is_null()) return Answer{Answer::Kind::Null, {}};
  if (!decoded->is_object())
    return fail(fmt::format("json: cannot unmarshal {} into a tool result", decoded->type_name()));
  return Answer{Answer::Kind::Decoded, std::move(*decoded)};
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

void Client::requestRefresh() const {
  // The callback defaults to empty, and calling an empty std::function would throw.
  if (onRefreshRequested_) onRefreshRequested_();
}

Result<Answer> Client::Post(const std::string& path, const nlohmann::json& payload,
                            std::chrono::seconds remoteTimeout, StreamedText* streamed) {
  auto body = encode(payload);
  if (!body) return std::unexpected(wrapError("marshal error", body.error()));
  net::Request request = makeRequest("POST", config_.BaseURL + path, "application/json", *body,
                                     requestTimeoutFor(remoteTimeout));
  // In pass-through mode exchange() would replace the onBody sink that roundTripStreaming()
  // installs, so the plain path is taken and `streamed` stays untouched.
  if (streamed && !config_.JSON) return roundTripStreaming(std::move(request), *streamed);
  return roundTrip(std::move(request));
}

Result<Answer> Client::Get(const std::string& path) {
  return roundTrip(makeRequest("GET", config_.BaseURL + path, "application/json", {}, kRequestTimeout));
}

Result<Answer> Client::Upload(const std::string& path, const std::map<std::string, std::string>& fields,
                              const std::vector<std::string>& filePaths,
                              const std::vector<std::string>& fileNames,
                              std::function<bool(int64_t, int64_t)> onProgress) {
  auto stream = MultipartStream::plan(fields, filePaths, fileNames, randomBoundary());
  if (!stream) return std::unexpected(stream.error());
  const net::BodySource source = (*stream)->source();
  net::Request request =
      makeRequest("POST", config_.BaseURL + path, (*stream)->contentType(), {}, kUploadTimeout);
  // The request holds only a pointer, so `source` has to stay in scope until exchange() returns.
  request.bodySource = &source;
  request.onUploadProgress = std::move(onProgress);
  auto response = exchange(std::move(request));
  // A file that failed mid-way is why the transfer stopped, whatever libcurl made of it.
  if (const auto& failure = (*stream)->failure()) return std::unexpected(*failure);
  return answerOf(std::move(response));
}

Result<Answer> Client::roundTrip(net::Request request) { return answerOf(exchange(std::move(request))); }

Result<Answer> Client::roundTripStreaming(net::Request request, StreamedText& streamed) {
  AnswerStream stream(streamed);
  // Both callbacks refer to the local `stream`, so it must outlive the exchange.
  request.onBody = [&stream](std::string_view piece) { return stream.feed(piece); };
  request.onBodyLength = [&stream](size_t length) { stream.reserve(length); };
  auto response = exchange(std::move(request));
  // Looked at before answerOf(), which would see only how the transfer ended and not why feed()
  // stopped it.
  if (stream.error()) return std::unexpected(wrapError("decode response", *stream.error()));
  auto answer = answerOf(std::move(response), &stream.rest());
  if (answer && answer->hasResult()) {
    // The held text replaces the "" its member decoded to. Indexing by key needs an object, which
    // hasResult() guarantees.
    if (auto held = stream.takeHeld()) answer->result[streamed.key] = std::move(*held);
  }
  return answer;
}

std::expected<net::Response, net::Failure> Client::exchange(net::Request request) {
  setAuthHeaders(request);
  // Passed through, the answer is written as it arrives and never held.
  if (config_.JSON) {
    // Bytes go out before the transfer is known to succeed, so one that breaks off can leave a
    // partial body on the output.
    request.onBody = [this](std::string_view piece) {
      io_.out.write(piece);
      return true;
    };
  }
  return net::send(request);
}

Result<Answer> Client::answerOf(std::expected<net::Response, net::Failure> response, std::string* body) {
  if (!response) {
    const net::Failure& failure = response.error();
    if (failure.kind == net::FailureKind::Read)
      return std::unexpected(wrapError("read body", {failure.message}));
    if (failure.kind == net::FailureKind::Stopped) return fail("upload stopped");
    io_.err.write(fmt::format("error [NETWORK]: {}\n", failure.message));
    if (failure.unreachable && getEnv(env::kCodexSandboxNetworkDisabled) == "1")
      io_.err.write(kCodexSandboxHint);
    exitProcess(ExitStatus::Network);
  }
  return decodeResponse(*response, body ? *body : response->body);
}

Result<Answer> Client::decodeResponse(const net::Response& response, std::string& body) {
  // Read before the pass-through return and before decoding, so the header counts even when the
  // body is only printed or turns out malformed.
  if (response.header("X-VX-CLI-Refresh") == "1") requestRefresh();
  // Passed through, the body is already written.
  if (config_.JSON) return Answer{Answer::Kind::PassedThrough, {}};
  auto answer = decodeAnswer(body);
  if (!answer) return std::unexpected(wrapError("decode response", answer.error()));
  // Only an answer the client could read is taken as the service's word.
  if (response.status == 426) requestRefresh();
  // No other status is examined here: a 500 whose body is an object comes back as an ordinary
  // Decoded answer.
  return answer;
}

std::chrono::seconds requestTimeoutFor(std::chrono::seconds remoteTimeout) {
  // Comparing against the limit less the margin avoids adding to a huge value, which could
  // overflow. From 2,591,970 s up the result is 2,592,000 s; below that, 0 gives 300, 270 still
  // gives 300, and 600 gives 630.
  if (remoteTimeout >= kLongestTimeout - kRemoteMargin) return kLongestTimeout;
  return std::max(kRequestTimeout, remoteTimeout + kRemoteMargin);
}

// System and architecture are fixed when the program is built, so an amd64 build run under
// emulation on an arm64 machine still reports amd64.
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
