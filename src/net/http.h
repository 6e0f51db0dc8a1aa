// One HTTP exchange over libcurl, with our own redirect loop so the credential header never
// leaves the origin it was meant for.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vx::net {

// The largest answer body taken, counted after decompression: room for a 100 MB file's text even
// when JSON escaping has made every byte six ("\u00XX"), yet a bound on what a hostile or broken
// answer can cost.
inline constexpr size_t kMaxAnswerBytes = size_t{1} << 30;

// Header names and values, in the order they were set or received.
using Headers = std::vector<std::pair<std::string, std::string>>;

// A request body produced while it is sent, so a large one is never held whole.
struct BodySource {
  int64_t size = 0;  // announced as Content-Length; the reads must add up to it
  // Fills up to `capacity` bytes of `buffer` from the current offset; returns the count (0 only at
  // the end), or nullopt to abort the transfer (the source keeps its own reason).
  std::function<std::optional<size_t>(char* buffer, size_t capacity)> read;
  // Moves the current offset to `offset`, for a body sent again (a 307/308 redirect, a retried
  // connection); false when it cannot.
  std::function<bool(int64_t offset)> seek;
};

// One request to send.
struct Request {
  std::string method;  // "GET" or "POST"
  std::string url;
  Headers headers;  // sent with canonical capitalisation
  // Dropped on a redirect to another scheme, host or port than `url`'s.
  std::optional<std::pair<std::string, std::string>> credential;
  std::string_view body;                   // not copied; must outlive the call
  const BodySource* bodySource = nullptr;  // when set, sent instead of `body`; must outlive the call
  std::chrono::seconds timeout{300};       // overall, redirects and body included
  size_t maxBodyBytes = kMaxAnswerBytes;   // a longer answer body, once decompressed, is refused
  // Called now and then while the body goes out and the answer is awaited (at least once a
  // second), with bytes sent and bytes in all; answering false stops the transfer, which then
  // fails as Stopped.
  std::function<bool(int64_t sent, int64_t total)> onUploadProgress;
  // When set, receives the final answer's body piece by piece instead of `Response::body` (which
  // stays empty); answering false stops the transfer, which then fails as Read.
  std::function<bool(std::string_view piece)> onBody;
  // With `onBody`: told an answer's announced length (Content-Length) before its body, so the
  // sink can make room once.
  std::function<void(size_t length)> onBodyLength;
};

// The final answer, after any redirects.
struct Response {
  std::string url;  // the URL that gave this answer: the request's own, or the last redirect's
  long status = 0;
  Headers headers;
  std::string body;
  // Case-insensitive lookup; empty when absent.
  std::string header(std::string_view name) const;
};

// How far an exchange got before it failed: callers report a failure to connect differently from
// an answer that broke off.
enum class FailureKind {
  Build,    // the request could not be built (malformed URL)
  Send,     // no answer: connection, TLS, name resolution, time-out before the answer; or an
            // answer refused for passing the body limit
  Read,     // the answer began but its body could not be read whole
  Stopped,  // onUploadProgress asked to stop
};

// Why no whole answer came.
struct Failure {
  FailureKind kind;
  // Build and Send: `Post "URL": <libcurl's detail>`; Read and Stopped: the cause alone.
  std::string message;
  // Send: no connection could be made at all (the name did not resolve, or the connect failed),
  // as where a sandbox blocks network access.
  bool unreachable = false;
};

// Sends `request`, following at most 10 redirects (301/302/303 turn a POST into a GET without
// body; 307/308 keep method and body). Certificates are verified, compressed answers accepted.
// Any answer with a status counts, whatever the status; the Failure says how far it got otherwise.
// An answer whose announced or received body passes `maxBodyBytes` is cut off at once and fails
// as Send with "answer larger than the <size> limit". Running out of memory throws std::bad_alloc.
std::expected<Response, Failure> send(const Request& request);

}  // namespace vx::net
