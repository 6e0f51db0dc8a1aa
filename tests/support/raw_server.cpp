// Raw HTTP server and multipart reader for tests that check request bodies byte for byte.
#include "raw_server.h"

#include <cerrno>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "text/strings.h"

namespace vx::test {

namespace {

// The value of `key="..."` in a Content-Disposition line, backslash escapes undone.
std::string dispositionValue(const std::string& line, const std::string& key) {
  // The leading "; " keeps a search for `name` from matching inside `filename="`.
  const size_t at = line.find("; " + key + "=\"");
  if (at == std::string::npos) return "";
  std::string value;
  // The 4 covers "; " and `="`. For `name` the value starts 8 characters after `at`. An escaped
  // character is taken as it stands, so `q\"x.txt` gives `q"x.txt` and the loop does not stop at
  // that quote.
  for (size_t i = at + key.size() + 4; i < line.size() && line[i] != '"'; ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) ++i;
    value += line[i];
  }
  return value;
}

Part readPartHeaders(const std::string& headers) {
  Part part;
  // Only lines that end with CRLF are seen, so the caller has to supply one after the last header.
  for (size_t start = 0, end; (end = headers.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string line = headers.substr(start, end - start);
    if (line.rfind("Content-Disposition: form-data", 0) == 0) {
      part.name = dispositionValue(line, "name");
      part.filename = dispositionValue(line, "filename");
    } else if (line.rfind("Content-Type: ", 0) == 0) {
      part.contentType = line.substr(14);
    }
  }
  return part;
}

// The request line and headers of `head` (which ends with CRLF) into `rec`; gives Content-Length.
size_t readHead(const std::string& head, RecordedRequest& rec) {
  size_t lineEnd = head.find("\r\n");
  const std::string requestLine = head.substr(0, lineEnd);
  rec.method = requestLine.substr(0, requestLine.find(' '));
  // The path lies between the first and the last space. In "POST /moved HTTP/1.1" they are at 4
  // and 11, so 11 - 4 - 1 = 6 characters are taken from position 5.
  rec.path = requestLine.substr(rec.method.size() + 1, requestLine.rfind(' ') - rec.method.size() - 1);
  size_t length = 0;
  for (size_t start = lineEnd + 2, end; (end = head.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    const std::string line = head.substr(start, end - start);
    const size_t colon = line.find(':');
    const std::string name = text::toLower(line.substr(0, colon));
    const std::string value = text::trim(line.substr(colon + 1));
    rec.headers.emplace(name, value);
    // Without this header the length stays 0, and `serve` waits for no body.
    if (name == "content-length") length = std::stoul(value);
  }
  return length;
}

}  // namespace

// `mutex` guards `requests` and `bytes`, which the serving thread writes and the test reads. The
// answer, listener and port are set before the thread starts and do not change after that.
struct RawServer::Impl {
  std::string answer;
  int listener = -1;
  int port = 0;
  std::thread thread;
  mutable std::mutex mutex;
  std::vector<RecordedRequest> requests;
  size_t bytes = 0;

  // A signal meant for another thread (libFuzzer's time-out alarm among them) may land here:
  // an interrupted call is made again, or the server would stop serving.
  ssize_t receive(int fd, char* buffer, size_t size) {
    ssize_t n;
    do n = ::read(fd, buffer, size);
    while (n < 0 && errno == EINTR);
    // Counted on arrival, heads included, so bytes of a request that is never completed show up
    // too.
    if (n > 0) {
      std::lock_guard lock(mutex);
      bytes += static_cast<size_t>(n);
    }
    return n;
  }

  void send(int fd, std::string_view rest) {
    while (!rest.empty()) {
      const ssize_t n = ::write(fd, rest.data(), rest.size());
      if (n < 0 && errno == EINTR) continue;
      // A failed write just ends the answer; the server goes on to the next connection.
      if (n <= 0) return;
      rest.remove_prefix(static_cast<size_t>(n));
    }
  }

  int acceptNext() {
    int fd;
    do fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
  }

  void serve() {
    // One connection at a time, one request on each. `continue` still runs the loop's `close`. The
    // loop ends when accept fails, which the destructor brings about by shutting down the
    // listener.
    for (int fd; (fd = acceptNext()) >= 0; ::close(fd)) {
      std::string data;
      char buffer[65536];
      size_t headEnd;
      while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t n = receive(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        data.append(buffer, static_cast<size_t>(n));
      }
      // The client left before its head was complete: its bytes are counted but no request is
      // recorded.
      if (headEnd == std::string::npos) continue;
      RecordedRequest rec;
      // The + 2 keeps the CRLF of the last header line, which `readHead` needs in order to see
      // that line. The body starts after the full four characters.
      const size_t length = readHead(data.substr(0, headEnd + 2), rec);
      rec.body = data.substr(headEnd + 4);
      while (rec.body.size() < length) {
        const ssize_t n = receive(fd, buffer, sizeof buffer);
        // A body cut short is recorded as far as it came.
        if (n <= 0) break;
        rec.body.append(buffer, static_cast<size_t>(n));
      }
      {
        // Recorded before the answer goes out, so a client that has its answer is sure to be in
        // `requests()`.
        std::lock_guard lock(mutex);
        requests.push_back(std::move(rec));
      }
      const std::string response = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                   std::to_string(answer.size()) + "\r\nConnection: close\r\n\r\n" + answer;
      send(fd, response);
    }
  }
};

RawServer::RawServer(std::string answer) : impl_(std::make_unique<Impl>()) {
  impl_->answer = std::move(answer);
  impl_->listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (::bind(impl_->listener, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
      ::listen(impl_->listener, 8) != 0 ||
      ::getsockname(impl_->listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    throw std::runtime_error("cannot listen on loopback");
  }
  impl_->port = ntohs(addr.sin_port);
  // The thread holds a plain pointer to the Impl, which stays valid because the destructor joins
  // before `impl_` is released.
  impl_->thread = std::thread([impl = impl_.get()] { impl->serve(); });
}

RawServer::~RawServer() {
  ::shutdown(impl_->listener, SHUT_RDWR);  // wakes the blocked accept
  // Joined before the listener is closed, so the thread never calls accept on a reused descriptor
  // number.
  impl_->thread.join();
  ::close(impl_->listener);
}

std::string RawServer::url() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }

std::vector<RecordedRequest> RawServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

size_t RawServer::bytesReceived() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->bytes;
}

std::vector<Part> parseMultipart(const RecordedRequest& request) {
  const std::string type = request.header("Content-Type");
  const std::string prefix = "multipart/form-data; boundary=";
  EXPECT_EQ(type.rfind(prefix, 0), 0u) << type;
  const std::string delimiter = "--" + type.substr(prefix.size());
  const std::string& body = request.body;
  std::vector<Part> parts;
  size_t at = body.find(delimiter);
  EXPECT_EQ(at, 0u);
  // `at` stands on the dashes of a delimiter; two more dashes right after it mark the closing one.
  while (at != std::string::npos && body.compare(at + delimiter.size(), 2, "--") != 0) {
    const size_t headersStart = at + delimiter.size() + 2;
    const size_t headersEnd = body.find("\r\n\r\n", headersStart);
    // The CRLF before a delimiter belongs to the delimiter, not to the content. The search
    // includes it, and `next + 2` steps over it to the dashes.
    const size_t next = body.find("\r\n" + delimiter, headersEnd);
    if (headersEnd == std::string::npos || next == std::string::npos) {
      ADD_FAILURE() << "malformed multipart body";
      break;
    }
    Part part = readPartHeaders(body.substr(headersStart, headersEnd - headersStart) + "\r\n");
    part.body = body.substr(headersEnd + 4, next - headersEnd - 4);
    parts.push_back(std::move(part));
    at = next + 2;
  }
  // After the last part only the closing delimiter and one CRLF may remain. After a malformed part
  // `at` has not moved on, so this check reports the rest of the body.
  EXPECT_EQ(body.substr(at == std::string::npos ? 0 : at), delimiter + "--\r\n");
  return parts;
}

}  // namespace vx::test
