// A real HTTP server on 127.0.0.1 that serves canned answers and records every request.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vx::test {

struct RecordedRequest {
  std::string method;
  std::string path;                                 // without the query
  std::string query;                                // raw, without "?"
  std::multimap<std::string, std::string> headers;  // names lower-cased
  std::string body;
  // The header's value, or empty; `name` in any case.
  std::string header(const std::string& name) const;
  bool hasHeader(const std::string& name) const;
};

struct Reply {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;
};

Reply reply(int status, std::string body);

// Unmatched requests get 404 with the error code "NO_STUB". The HTTP library stays inside the
// implementation, so tests that include this header do not compile it.
class LoopbackServer {
 public:
  // Binds a free port at once; `port` forces one (0 = any). Throws when it cannot bind.
  explicit LoopbackServer(int port = 0);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Answers `method` `path` with `r`. A stub is an expectation: verify() reports it unless a
  // request reached it before it was replaced (the latest stub for a route wins).
  void on(const std::string& method, const std::string& path, Reply r);
  // Answers with whatever `handler` returns for the request.
  void on(const std::string& method, const std::string& path,
          std::function<Reply(const RecordedRequest&)> handler);

  std::string url() const;  // "http://127.0.0.1:PORT"
  int port() const;
  std::vector<RecordedRequest> requests() const;
  // Adds a test failure for every stub that no request reached.
  void verify() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vx::test
