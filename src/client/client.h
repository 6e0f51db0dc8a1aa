// The service client: every tools request of the process goes through one Client.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "base/writer.h"
#include "client/answer_stream.h"
#include "net/http.h"

namespace vx::client {

// What a request that did not fail gave back.
struct Answer {
  enum class Kind {
    PassedThrough,  // --json: the body went to standard output unchanged
    Null,           // the body was the JSON value null
    Decoded,        // `result` holds the decoded object
  };
  Kind kind;
  nlohmann::json result;  // the decoded object; null unless `kind` is Decoded

  // Whether there is a result to render; otherwise there is nothing more to do.
  bool hasResult() const { return kind == Kind::Decoded; }
};

// Where and how the client speaks to the service.
struct ClientConfig {
  std::string BaseURL;    // requests go to BaseURL + path
  std::string NuvoToken;  // a gateway key, sent as "Nuvo-Token"; or empty
  std::string AppKey;     // an app token, sent as "APPTOKEN" when there is no gateway key; or empty
  std::string UserAgent;
  bool JSON = false;  // pass answers through to standard output instead of decoding them
};

// Sends the tools requests of the process to one service and reads the answers.
class Client {
 public:
  // `io` receives the pass-through body (out) and network errors (err). `onRefreshRequested` is
  // called whenever an answer asks for the updater: its "X-VX-CLI-Refresh" header is exactly "1",
  // or, once decoded, its status is 426 (one answer may do both and call it twice).
  Client(ClientConfig config, Streams& io, std::function<void()> onRefreshRequested = {})
      : config_(std::move(config)), io_(io), onRefreshRequested_(std::move(onRefreshRequested)) {}

  // POSTs `payload` as JSON, waiting as long as requestTimeoutFor(`remoteTimeout`): a payload
  // that lets the service run for a while says how long. `streamed`, when given and the answer is
  // not passed through, names a text member that may go to its writer as it arrives. A request that cannot be
  // built or sent ends the process with status 2 after "error [NETWORK]: <cause>". Errors: "marshal error:
  // <cause>" (nothing is sent), "read body: <cause>", "decode response: <cause>".
  Result<Answer> Post(const std::string& path, const nlohmann::json& payload,
                      std::chrono::seconds remoteTimeout = {}, StreamedText* streamed = nullptr);
  // GETs `path`; ends the process and fails as Post does, short of the marshal error.
  Result<Answer> Get(const std::string& path);
  // Sends `fields` and the files as one multipart form, the file at each index of `filePaths`
  // named by the same index of `fileNames`; the body is read from the files while it is sent. Fails
  // as Get does; before anything is sent, with "open file <path>: <cause>", or "copy file <path>:
  // <cause>" for a file that is not a regular file; mid-way, when a file cannot be read or has
  // changed size, with "open file <path>: <cause>" or "copy file <path>: <cause>".
  // `onProgress`, when given, is called while the body is sent and the answer awaited (bytes sent,
  // bytes in all); answering false stops the upload, which then fails with "upload stopped".
  Result<Answer> Upload(const std::string& path, const std::map<std::string, std::string>& fields,
                        const std::vector<std::string>& filePaths, const std::vector<std::string>& fileNames,
                        std::function<bool(int64_t, int64_t)> onProgress = {});

 private:
  // Sends `request` with the authentication headers and decodes the answer.
  Result<Answer> roundTrip(net::Request request);
  // As roundTrip, reading the answer as it arrives for `streamed`'s sake.
  Result<Answer> roundTripStreaming(net::Request request, StreamedText& streamed);
  // Sends `request` with the authentication headers.
  std::expected<net::Response, net::Failure> exchange(net::Request request);
  // The answer of an exchange whose body is `body` (the response's own, unless it went to a
  // sink); a failure to send ends the process, as the public calls say.
  Result<Answer> answerOf(std::expected<net::Response, net::Failure> response, std::string* body = nullptr);
  // Consumes `body`: it is decoded in place (passed through, it was already written).
  Result<Answer> decodeResponse(const net::Response& response, std::string& body);
  // "User-Agent", and the one credential header the tokens call for.
  void setAuthHeaders(net::Request& request) const;
  void requestRefresh() const;

  ClientConfig config_;
  Streams& io_;
  std::function<void()> onRefreshRequested_;
};

// The overall time-out of a request that lets the service run for up to `remoteTimeout`: 300 s,
// or the remote time-out plus a 30 s margin when that is longer, at most 30 days.
std::chrono::seconds requestTimeoutFor(std::chrono::seconds remoteTimeout);

// "vx-cli/<version> (<os>/<arch>)" with the platform's short names.
std::string userAgent(const std::string& version);

}  // namespace vx::client
