// Loopback HTTP server for command and end-to-end tests.
#include "loopback_server.h"

#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include "text/strings.h"

namespace vx::test {

Reply reply(int status, std::string body) { return Reply{status, std::move(body)}; }

namespace {

using Route = std::pair<std::string, std::string>;

struct Stub {
  std::function<Reply(const RecordedRequest&)> handler;
  bool reached = false;
};

std::string routeName(const Route& route) { return route.first + " " + route.second; }

}  // namespace

struct LoopbackServer::Impl {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  mutable std::mutex mutex;
  std::vector<RecordedRequest> requests;
  std::map<Route, Stub> routes;
  std::vector<std::string> unreached;  // stubs replaced before any request reached them

  void handle(const httplib::Request& req, httplib::Response& res) {
    RecordedRequest rec{req.method, req.path, {}, {}, req.body};
    if (size_t q = req.target.find('?'); q != std::string::npos) rec.query = req.target.substr(q + 1);
    for (const auto& [name, value] : req.headers) rec.headers.emplace(text::toLower(name), value);
    // The handler is copied out under the lock but called after its release: it may itself call
    // on() or requests(), which would deadlock on this non-recursive mutex, and a concurrent on()
    // may replace the stub meanwhile.
    std::function<Reply(const RecordedRequest&)> handler;
    {
      std::lock_guard lock(mutex);
      // Recorded before the lookup, so a request that gets the NO_STUB answer shows up in
      // requests() as well.
      requests.push_back(rec);
      auto it = routes.find({req.method, req.path});
      if (it != routes.end()) {
        it->second.reached = true;
        handler = it->second.handler;
      }
    }
    Reply r = handler ? handler(rec) : Reply{404, R"({"success":false,"error":{"code":"NO_STUB"}})"};
    res.status = r.status;
    for (const auto& [name, value] : r.headers) res.set_header(name, value);
    res.set_content(r.body, r.contentType);
  }
};

LoopbackServer::LoopbackServer(int port) : impl_(std::make_unique<Impl>()) {
  // Captures the Impl, which stays at one heap address until the destructor has joined the
  // server's thread.
  auto handler = [impl = impl_.get()](const httplib::Request& req, httplib::Response& res) {
    impl->handle(req, res);
  };
  httplib::Server& server = impl_->server;
  server.Get(".*", handler);
  server.Post(".*", handler);
  server.Put(".*", handler);
  server.Delete(".*", handler);
  if (port == 0) {
    impl_->port = server.bind_to_any_port("127.0.0.1");
  } else if (server.bind_to_port("127.0.0.1", port)) {
    impl_->port = port;
  } else {
    impl_->port = -1;
  }
  if (impl_->port <= 0) throw std::runtime_error("cannot bind a loopback port");
  impl_->thread = std::thread([&server] { server.listen_after_bind(); });
  // stop() is a no-op until the accept loop runs, so a server stopped at once would never end.
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackServer::~LoopbackServer() {
  impl_->server.stop();
  impl_->thread.join();
}

void LoopbackServer::on(const std::string& method, const std::string& path, Reply r) {
  on(method, path, [r](const RecordedRequest&) { return r; });
}

void LoopbackServer::on(const std::string& method, const std::string& path,
                        std::function<Reply(const RecordedRequest&)> handler) {
  std::lock_guard lock(impl_->mutex);
  Stub& stub = impl_->routes[{method, path}];
  // A route seen for the first time gets an empty handler from operator[] and is not reported
  // here. The assignment below resets reached, so a replacement must be reached anew.
  if (stub.handler && !stub.reached) impl_->unreached.push_back(routeName({method, path}));
  stub = Stub{std::move(handler)};
}

std::string LoopbackServer::url() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }

int LoopbackServer::port() const { return impl_->port; }

std::vector<RecordedRequest> LoopbackServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

void LoopbackServer::verify() const {
  std::lock_guard lock(impl_->mutex);
  // Works on a copy, so calling verify() again does not list the replaced stubs twice.
  std::vector<std::string> missed = impl_->unreached;
  for (const auto& [route, stub] : impl_->routes) {
    if (!stub.reached) missed.push_back(routeName(route));
  }
  for (const std::string& route : missed) ADD_FAILURE() << "no request reached the stub for " << route;
}

}  // namespace vx::test
