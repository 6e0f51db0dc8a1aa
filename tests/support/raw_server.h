// A minimal HTTP/1.1 server that keeps request bodies byte for byte, and a reader of the
// multipart forms it records.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "loopback_server.h"

namespace vx::test {

// Listens on 127.0.0.1 and gives every request the same JSON `answer` (the loopback server's
// library would parse multipart forms away). Throws when it cannot listen.
class RawServer {
 public:
  explicit RawServer(std::string answer);
  ~RawServer();
  RawServer(const RawServer&) = delete;
  RawServer& operator=(const RawServer&) = delete;

  std::string url() const;  // "http://127.0.0.1:PORT"
  std::vector<RecordedRequest> requests() const;
  // Every byte read from every connection so far, whether or not it made a whole request.
  size_t bytesReceived() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

struct Part {
  std::string name;
  std::string filename;  // empty for a text field
  std::string contentType;
  std::string body;
};

// Splits a multipart/form-data body at the boundary its Content-Type announces; a malformed
// body adds a test failure and gives the parts read so far.
std::vector<Part> parseMultipart(const RecordedRequest& request);

}  // namespace vx::test
