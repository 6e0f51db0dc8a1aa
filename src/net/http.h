// One HTTP exchange over libcurl, with our own redirect loop so the credential header never
// leaves the origin it was meant for.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vx::net {

// Header names and values, in the order they were set or received.
using Headers = std::vector<std::pair<std::string, std::string>>;

// One request to send.
struct Request {
  std::string method;  // "GET" or "POST"
  std::string url;
  Headers headers;  // sent with canonical capitalisation
  // Dropped on a redirect to another scheme, host or port than `url`'s.
  std::optional<std::pair<std::string, std::string>> credential;
  std::string_view body;              // not copied; must outlive the call
  std::chrono::seconds timeout{300};  // overall, redirects and body included
  // Called now and then while the body goes out, with bytes sent and bytes in all.
  std::function<void(int64_t sent, int64_t total)> onUploadProgress;
};

// The final answer, after any redirects.
struct Response {
  long status = 0;
  Headers headers;
  std::string body;
  // Case-insensitive lookup; empty when absent.
  std::string header(std::string_view name) const;
};

// How far an exchange got before it failed: callers report a failure to connect differently from
// an answer that broke off.
enum class FailureKind {
  Build,  // the request could not be built (malformed URL)
  Send,   // no answer: connection, TLS, name resolution, time-out before the answer
  Read,   // the answer began but its body could not be read whole
};

// Why no whole answer came.
struct Failure {
  FailureKind kind;
  // Build and Send: `Post "URL": <libcurl's detail>`; Read: the cause alone.
  std::string message;
};

// Sends `request`, following at most 10 redirects (301/302/303 turn a POST into a GET without
// body; 307/308 keep method and body). Certificates are verified, compressed answers accepted.
// Any answer with a status counts, whatever the status; the Failure says how far it got otherwise.
std::expected<Response, Failure> send(const Request& request);

// "content-type" -> "Content-Type", "APPTOKEN" -> "Apptoken".
std::string canonicalHeaderKey(std::string_view name);

}  // namespace vx::net
