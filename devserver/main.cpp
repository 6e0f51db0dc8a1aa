// vx-devserver: a local stand-in for the vx tools service, serving spaces from a folder.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <httplib.h>

#include "config.h"
#include "http/router.h"

namespace {

namespace fs = std::filesystem;

bool isLoopback(const std::string& host) {
  return host == "127.0.0.1" || host == "localhost" || host == "::1" || host.starts_with("127.");
}

// Binds `server` to the configured address; port 0 takes any free port. Answers the
// bound port, or -1.
int bindServer(httplib::Server& server, const std::string& host, int port) {
  if (port == 0) return server.bind_to_any_port(host);
  return server.bind_to_port(host, port) ? port : -1;
}

int fail(const std::string& message) {
  std::fputs(fmt::format("vx-devserver: {}\n", message).c_str(), stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  auto options = dev::config::parseArgs(std::vector<std::string>(argv + 1, argv + argc));
  if (!options) return fail(options.error() + " (see --help)");
  if (options->help) {
    std::fputs(dev::config::usage().c_str(), stdout);
    return 0;
  }
  std::error_code ec;
  fs::create_directories(options->dataDir, ec);
  const fs::path dataDir = fs::canonical(options->dataDir, ec);
  if (ec) return fail(fmt::format("cannot use data folder {}: {}", options->dataDir.string(), ec.message()));

  // Block the stop signals before any thread starts, so every thread inherits the
  // mask and only the waiter below receives them; stop() is not async-signal-safe.
  ::signal(SIGPIPE, SIG_IGN);
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  dev::http::Service service(options->config, dataDir, options->askUpdate);
  service.maxBody = options->maxBody;
  httplib::Server server;
  dev::http::installRoutes(server, service);
  server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
    std::fputs(fmt::format("{} {} {}\n", req.method, req.path, res.status).c_str(), stderr);
  });

  std::string host = options->host;
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  const int port = bindServer(server, host, options->port);
  if (port < 0) return fail(fmt::format("cannot listen on {}:{}", options->host, options->port));
  if (!isLoopback(host)) {
    std::fputs(
        fmt::format("vx-devserver: warning: listening on {}, reachable from other machines\n", host).c_str(),
        stderr);
  }
  std::fputs(fmt::format("listening on http://{}:{}\n", options->host, port).c_str(), stdout);
  std::fflush(stdout);

  std::thread waiter([&] {
    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.stop();
  });
  server.listen_after_bind();
  // The server may also stop without a signal; wake the waiter so it can be joined.
  pthread_kill(waiter.native_handle(), SIGTERM);
  waiter.join();
  return 0;
}
