// A real HTTP server on 127.0.0.1 that serves canned answers and records every request.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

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

class LoopbackServer {
 public:
  // Binds a free port at once; `port` forces one (0 = any).
  explicit LoopbackServer(int port = 0);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Answers `method` `path` with `r` (the latest stub for a route wins).
  void on(const std::string& method, const std::string& path, Reply r);
  // Answers with whatever `handler` returns for the request.
  void on(const std::string& method, const std::string& path,
          std::function<Reply(const RecordedRequest&)> handler);

  std::string url() const;  // "http://127.0.0.1:PORT"
  int port() const { return port_; }
  std::vector<RecordedRequest> requests() const;

 private:
  void handle(const httplib::Request& req, httplib::Response& res);

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::vector<RecordedRequest> requests_;
  std::map<std::pair<std::string, std::string>, std::function<Reply(const RecordedRequest&)>> routes_;
};

}  // namespace vx::test
