// libcurl transport.
#include "net/http.h"

#include <cstdlib>
#include <memory>
#include <new>
#include <optional>

#include <fmt/format.h>

#include "base/buffer.h"
#include "net/curl_api.h"
#include "net/proxy.h"
#include "net/transport_error.h"
#include "net/trust.h"
#include "net/url.h"
#include "text/strings.h"

namespace vx::net {

namespace {

constexpr int kMaxRedirects = 10;

using Clock = std::chrono::steady_clock;

// "content-type" -> "Content-Type", "APPTOKEN" -> "Apptoken".
std::string canonicalHeaderKey(std::string_view name) {
  std::string out(name);
  bool upper = true;
  for (char& c : out) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    upper = c == '-';
  }
  return out;
}

struct Exchange {
  explicit Exchange(const Request& request) : request(request) {}
  const Request& request;
  Response response;
  bool answered = false;  // a final status line arrived
  size_t received = 0;    // body bytes taken, decompressed
  // Whether this answer's body goes to the request's sink; decided at its first byte.
  std::optional<bool> toSink;
  bool tooLarge = false;     // the body passed the request's limit: the transfer was stopped
  bool stopped = false;      // the caller's progress callback asked to stop
  bool outOfMemory = false;  // an allocation failed in a callback, where it cannot be thrown
};

// One header line of the answer. A final answer announcing a body past the limit is refused before
// any of it is read; otherwise the announced length is reserved up front.
size_t takeHeaderLine(Exchange& ex, std::string_view line) {
  if (text::startsWith(line, "HTTP/")) {
    // A new status line (after 100 Continue, say) starts a new header block.
    ex.response.headers.clear();
    size_t sp = line.find(' ');
    ex.response.status =
        sp == std::string_view::npos ? 0 : std::atol(std::string(line.substr(sp + 1, 3)).c_str());
    ex.answered = ex.response.status >= 200;
    return line.size();
  }
  size_t colon = line.find(':');
  if (colon != std::string_view::npos) {
    std::string name = text::trim(line.substr(0, colon));
    std::string value = text::trim(line.substr(colon + 1));
    if (text::toLower(name) == "content-length" && ex.answered) {
      const unsigned long long length = std::strtoull(value.c_str(), nullptr, 10);
      if (length > ex.request.maxBodyBytes) {
        ex.tooLarge = true;
        return 0;
      }
      if (!ex.request.onBody)
        reserveBuffer(ex.response.body, length);
      else if (ex.request.onBodyLength)
        ex.request.onBodyLength(length);
    }
    ex.response.headers.emplace_back(std::move(name), std::move(value));
  }
  return line.size();
}

// Runs a callback's work. No exception may cross libcurl's C frames, so running out of memory is
// noted and the callback answers `stop`, which ends the transfer.
template <typename T, typename Work>
T guarded(Exchange& ex, T stop, Work work) {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    ex.outOfMemory = true;
    return stop;
  }
}

bool isRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A piece of the body, already decompressed by libcurl: the count is what the answer expands to.
// The final answer goes to the request's sink when it has one; a redirect's body is only kept.
size_t takeBody(Exchange& ex, std::string_view piece) {
  if (piece.size() > ex.request.maxBodyBytes - ex.received) {
    ex.tooLarge = true;
    return 0;
  }
  ex.received += piece.size();
  if (!ex.toSink) {
    const bool redirect = isRedirect(ex.response.status) && !ex.response.header("Location").empty();
    ex.toSink = ex.request.onBody && !redirect;
  }
  if (*ex.toSink) return ex.request.onBody(piece) ? piece.size() : 0;
  ex.response.body.append(piece);
  return piece.size();
}

size_t onSourceRead(char* buffer, size_t size, size_t count, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  return guarded(*ex, size_t{CURL_READFUNC_ABORT}, [&] {
    auto n = ex->request.bodySource->read(buffer, size * count);
    return n ? *n : size_t{CURL_READFUNC_ABORT};
  });
}

int onSourceSeek(void* user, curl_off_t offset, int origin) {
  auto* ex = static_cast<Exchange*>(user);
  if (origin != SEEK_SET) return CURL_SEEKFUNC_CANTSEEK;
  return guarded(*ex, int{CURL_SEEKFUNC_FAIL}, [&] {
    return ex->request.bodySource->seek(offset) ? CURL_SEEKFUNC_OK : CURL_SEEKFUNC_FAIL;
  });
}

// The header and body callbacks end the transfer by answering any count but the one they were given.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  return guarded(*ex, size_t{0}, [&] { return takeHeaderLine(*ex, std::string_view(data, size * count)); });
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  return guarded(*ex, size_t{0}, [&] { return takeBody(*ex, std::string_view(data, size * count)); });
}

// "1 GiB", "64 KiB": the largest binary unit that divides `bytes`, else bytes.
std::string describeSize(size_t bytes) {
  for (const auto& [shift, unit] : {std::pair{30, "GiB"}, {20, "MiB"}, {10, "KiB"}}) {
    const size_t one = size_t{1} << shift;
    if (bytes >= one && bytes % one == 0) return fmt::format("{} {}", bytes / one, unit);
  }
  return fmt::format("{} bytes", bytes);
}

// Answers 0 to go on, anything else to end the transfer.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t total, curl_off_t sent) {
  auto* ex = static_cast<Exchange*>(user);
  return guarded(*ex, 1, [&] {
    ex->stopped = !ex->request.onUploadProgress(static_cast<int64_t>(sent), static_cast<int64_t>(total));
    return ex->stopped ? 1 : 0;
  });
}

// libcurl's own text, made stable for scripts: the elapsed time is dropped, and the system's
// cause ("Connection refused") replaces the generic "Couldn't connect to server".
std::string describeFailure(CURLcode rc, const char* errorText, long osErrno) {
  std::string detail = errorText[0] ? tlsErrorText(errorText) : std::string(curl::easyStrerror(rc));
  if (size_t after = detail.find(" after "); after != std::string::npos) {
    size_t ms = detail.find(" ms", after);
    if (ms != std::string::npos) detail.erase(after, ms + 3 - after);
  }
  const std::string generic = std::string(": ") + curl::easyStrerror(rc);
  if (osErrno != 0 && detail.ends_with(generic)) {
    detail.replace(detail.size() - generic.size(), generic.size(),
                   std::string(": ") + socketErrorText(osErrno));
  }
  return detail;
}

// A line feed or other control character in a header value would let it add headers of its own.
bool validHeaderValue(std::string_view value) {
  for (unsigned char c : value) {
    if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
  }
  return true;
}

std::string methodOp(std::string_view method) {
  std::string op = text::toLower(method);
  if (!op.empty()) op[0] = static_cast<char>(op[0] - 'a' + 'A');
  return op;
}

using CurlHandle = std::unique_ptr<CURL, decltype(&curl::easyCleanup)>;
using HeaderList = std::unique_ptr<curl_slist, decltype(&curl::slistFreeAll)>;

// Adds `line` to `list`; throws std::bad_alloc when libcurl cannot, rather than send the request
// without that header.
void appendLine(HeaderList& list, const std::string& line) {
  curl_slist* grown = curl::slistAppend(list.get(), line.c_str());
  if (!grown) throw std::bad_alloc();
  // Once the list has a line, `grown` is its own head again: it must not be freed here.
  (void)list.release();
  list.reset(grown);
}

struct Hop {
  std::string method;
  std::string url;
  bool withBody;
  bool withCredential;
};

// A failure that names the request it befell: `Post "URL": <detail>`.
Failure hopFailure(FailureKind kind, const Hop& hop, std::string_view detail) {
  return Failure{kind, fmt::format("{} \"{}\": {}", methodOp(hop.method), hop.url, detail)};
}

using HopResult = std::expected<Response, Failure>;

// A failure of `hop`; a broken-off answer is reported as its cause alone.
std::unexpected<Failure> hopError(const Hop& hop, FailureKind kind, std::string detail) {
  const bool causeAlone = kind == FailureKind::Read || kind == FailureKind::Stopped;
  return std::unexpected(causeAlone ? Failure{kind, std::move(detail)} : hopFailure(kind, hop, detail));
}

// What must hold before anything is sent: a URL of http or https, and header values that cannot
// break the request.
std::optional<std::unexpected<Failure>> checkHop(const Request& request, const Hop& hop) {
  auto parts = parseUrl(hop.url);
  if (!parts) return hopError(hop, FailureKind::Build, "invalid URL");
  // Any other scheme libcurl speaks (gopher, dict, telnet, ftp, file...) would let a hostile
  // Location send bytes of its choosing to any host and port.
  if (parts->scheme != "http" && parts->scheme != "https")
    return hopError(hop, FailureKind::Send, fmt::format("unsupported protocol scheme \"{}\"", parts->scheme));
  for (const auto& [name, value] : request.headers) {
    if (!validHeaderValue(value))
      return hopError(hop, FailureKind::Build, "invalid header field value for " + canonicalHeaderKey(name));
  }
  if (request.credential && !validHeaderValue(request.credential->second)) {
    return hopError(hop, FailureKind::Build,
                    "invalid header field value for " + canonicalHeaderKey(request.credential->first));
  }
  return std::nullopt;
}

// The request's headers, the credential only where the hop may carry it.
HeaderList headerList(const Request& request, const Hop& hop) {
  HeaderList list(nullptr, curl::slistFreeAll);
  auto addHeader = [&](std::string_view name, std::string_view value) {
    appendLine(list, canonicalHeaderKey(name) + ": " + std::string(value));
  };
  for (const auto& [name, value] : request.headers) addHeader(name, value);
  if (hop.withCredential && request.credential)
    addHeader(request.credential->first, request.credential->second);
  // Large bodies would otherwise wait for a "100 Continue" many servers never send.
  appendLine(list, "Expect:");
  return list;
}

// The body of a POST hop: streamed from its source, or the text held in the request. Fails only
// when a source cannot start again from its first byte.
bool configureBody(CURL* h, const Request& request, const Hop& hop, Exchange& ex) {
  curl::setLong(h, CURLOPT_POST, 1L);
  if (hop.withBody && request.bodySource) {
    if (!request.bodySource->seek(0)) return false;
    curl::setCallback(h, CURLOPT_READFUNCTION, onSourceRead);
    curl::setPointer(h, CURLOPT_READDATA, &ex);
    curl::setCallback(h, CURLOPT_SEEKFUNCTION, onSourceSeek);
    curl::setPointer(h, CURLOPT_SEEKDATA, &ex);
    curl::setOffset(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.bodySource->size));
    return true;
  }
  std::string_view body = hop.withBody ? request.body : std::string_view();
  curl::setText(h, CURLOPT_POSTFIELDS, body.data() ? body.data() : "");
  curl::setOffset(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  return true;
}

// Everything libcurl needs for one hop: where, what, how long, through which proxy, and where
// the answer goes. `errorText` and `proxy` must outlive the transfer.
void configureHandle(CURL* h, const Request& request, const Hop& hop, Exchange& ex, const HeaderList& headers,
                     std::chrono::milliseconds remaining, char* errorText, const std::string& proxy) {
  curl::setText(h, CURLOPT_URL, hop.url.c_str());
  curl::setPointer(h, CURLOPT_HTTPHEADER, headers.get());
  curl::setPointer(h, CURLOPT_ERRORBUFFER, errorText);
  curl::setLong(h, CURLOPT_TIMEOUT_MS, static_cast<long>(remaining.count()));
  curl::setLong(h, CURLOPT_NOSIGNAL, 1L);
  curl::setLong(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl::setText(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl::setText(h, CURLOPT_ACCEPT_ENCODING, "");
  curl::setText(h, CURLOPT_PROXY, proxy.c_str());
  trustCaLocations(h);
  curl::setCallback(h, CURLOPT_HEADERFUNCTION, onHeader);
  curl::setPointer(h, CURLOPT_HEADERDATA, &ex);
  curl::setCallback(h, CURLOPT_WRITEFUNCTION, onBody);
  curl::setPointer(h, CURLOPT_WRITEDATA, &ex);
  if (request.onUploadProgress) {
    curl::setCallback(h, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl::setPointer(h, CURLOPT_XFERINFODATA, &ex);
    curl::setLong(h, CURLOPT_NOPROGRESS, 0L);
  }
  if (hop.method != "POST") curl::setLong(h, CURLOPT_HTTPGET, 1L);
}

// Whether `rc` says that no connection was made: nothing reached the server.
bool unreachable(CURLcode rc) {
  return rc == CURLE_COULDNT_CONNECT || rc == CURLE_COULDNT_RESOLVE_HOST || rc == CURLE_COULDNT_RESOLVE_PROXY;
}

// The response of a finished transfer, or the failure that ended it.
HopResult outcomeOf(CURL* h, CURLcode rc, const Request& request, const Hop& hop, Exchange& ex,
                    const char* errorText) {
  // Out of memory here ends the process as it does anywhere else.
  if (ex.outOfMemory || rc == CURLE_OUT_OF_MEMORY) throw std::bad_alloc();
  if (ex.tooLarge) {
    return hopError(hop, FailureKind::Send,
                    fmt::format("answer larger than the {} limit", describeSize(request.maxBodyBytes)));
  }
  if (ex.stopped) return hopError(hop, FailureKind::Stopped, "stopped by the caller");
  if (rc != CURLE_OK) {
    long osErrno = 0;
    curl::getLong(h, CURLINFO_OS_ERRNO, &osErrno);
    auto failure = hopError(hop, ex.answered ? FailureKind::Read : FailureKind::Send,
                            describeFailure(rc, errorText, osErrno));
    failure.error().unreachable = !ex.answered && unreachable(rc);
    return failure;
  }
  ex.response.url = hop.url;
  return std::move(ex.response);
}

// One exchange, its redirect not followed, with the time left until `deadline`.
HopResult sendHop(const Request& request, const Hop& hop, Clock::time_point deadline) {
  if (auto refused = checkHop(request, hop)) return *refused;
  CurlHandle curl(curl::easyInit(), curl::easyCleanup);
  if (!curl) return hopError(hop, FailureKind::Build, "cannot start libcurl");
  const HeaderList headers = headerList(request, hop);
  const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  if (remaining.count() <= 0) return hopError(hop, FailureKind::Send, "request timed out");

  Exchange ex(request);
  char errorText[CURL_ERROR_SIZE] = {};
  const std::string proxy = proxyFor(hop.url);
  configureHandle(curl.get(), request, hop, ex, headers, remaining, errorText, proxy);
  if (hop.method == "POST" && !configureBody(curl.get(), request, hop, ex))
    return hopError(hop, FailureKind::Send, "cannot send the body again");
  const CURLcode rc = curl::easyPerform(curl.get());
  return outcomeOf(curl.get(), rc, request, hop, ex, errorText);
}

}  // namespace

std::string Response::header(std::string_view name) const {
  const std::string want = text::toLower(name);
  for (const auto& [key, value] : headers) {
    if (text::toLower(key) == want) return value;
  }
  return "";
}

std::expected<Response, Failure> send(const Request& request) {
  const Clock::time_point deadline = Clock::now() + request.timeout;
  Hop hop{request.method, request.url, true, true};
  if (Status loaded = curl::load(); !loaded)
    return std::unexpected(hopFailure(FailureKind::Send, hop, loaded.error().message));
  for (int redirects = 0;; ++redirects) {
    auto response = sendHop(request, hop, deadline);
    if (!response) return response;
    const std::string location = response->header("Location");
    if (!isRedirect(response->status) || location.empty()) return response;
    if (redirects == kMaxRedirects) {
      return std::unexpected(
          hopFailure(FailureKind::Send, hop, fmt::format("stopped after {} redirects", kMaxRedirects)));
    }
    auto next = resolveReference(hop.url, location);
    if (!next) {
      return std::unexpected(
          hopFailure(FailureKind::Send, hop, "failed to parse Location header " + location));
    }
    if (response->status <= 303 && hop.method == "POST") {
      hop.method = "GET";
      hop.withBody = false;
    }
    hop.url = *next;
    // The token belongs to the service's origin only.
    hop.withCredential = sameOrigin(hop.url, request.url);
  }
}

}  // namespace vx::net
