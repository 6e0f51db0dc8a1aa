// Loopback HTTP server for end-to-end tests.
#include "loopback_server.h"

#include <chrono>
#include <stdexcept>

#include "text/strings.h"

namespace vx::test {

std::string RecordedRequest::header(const std::string& name) const {
  auto it = headers.find(text::toLower(name));
  return it == headers.end() ? "" : it->second;
}

bool RecordedRequest::hasHeader(const std::string& name) const {
  return headers.count(text::toLower(name)) > 0;
}

Reply reply(int status, std::string body) { return Reply{status, std::move(body)}; }

LoopbackServer::LoopbackServer(int port) {
  auto handler = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); };
  server_.Get(".*", handler);
  server_.Post(".*", handler);
  server_.Put(".*", handler);
  server_.Delete(".*", handler);
  if (port == 0) {
    port_ = server_.bind_to_any_port("127.0.0.1");
  } else if (server_.bind_to_port("127.0.0.1", port)) {
    port_ = port;
  } else {
    port_ = -1;
  }
  if (port_ <= 0) throw std::runtime_error("cannot bind a loopback port");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // stop() is a no-op until the accept loop runs, so a server stopped at once would never end.
  while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackServer::~LoopbackServer() {
  server_.stop();
  thread_.join();
}

void LoopbackServer::on(const std::string& method, const std::string& path, Reply r) {
  on(method, path, [r](const RecordedRequest&) { return r; });
}

void LoopbackServer::on(const std::string& method, const std::string& path,
                        std::function<Reply(const RecordedRequest&)> handler) {
  std::lock_guard lock(mutex_);
  routes_[{method, path}] = std::move(handler);
}

std::string LoopbackServer::url() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<RecordedRequest> LoopbackServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void LoopbackServer::handle(const httplib::Request& req, httplib::Response& res) {
  RecordedRequest rec{req.method, req.path, {}, {}, req.body};
  if (size_t q = req.target.find('?'); q != std::string::npos) rec.query = req.target.substr(q + 1);
  for (const auto& [name, value] : req.headers) rec.headers.emplace(text::toLower(name), value);
  std::function<Reply(const RecordedRequest&)> handler;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(rec);
    auto it = routes_.find({req.method, req.path});
    if (it != routes_.end()) handler = it->second;
  }
  Reply r = handler ? handler(rec) : Reply{404, R"({"success":false,"error":{"code":"NO_STUB"}})"};
  res.status = r.status;
  for (const auto& [name, value] : r.headers) res.set_header(name, value);
  res.set_content(r.body, r.contentType);
}

}  // namespace vx::test
