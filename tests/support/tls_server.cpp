// Test certificates from the openssl tool, and an HTTPS server for them.
#include "tls_server.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include <httplib.h>

#include "base/process.h"

namespace vx::test {

namespace fs = std::filesystem;

namespace {

// Runs the openssl tool with `args`; throws std::runtime_error when it is missing or fails.
void openssl(const std::vector<std::string>& args) {
  static const std::optional<std::string> program = lookPath("openssl");
  if (!program) throw std::runtime_error("openssl not found on PATH");
  if (auto done = captureOutput(*program, args); !done)
    throw std::runtime_error("openssl " + args.front() + ": " + done.error().message);
}

// Runs the openssl tool with `args`, which make something of a new P-256 key that it writes,
// unencrypted, to `key`.
void opensslWithNewKey(std::vector<std::string> args, const fs::path& key) {
  args.insert(args.end(),
              {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout", key.string()});
  openssl(args);
}

}  // namespace

TestCa::TestCa() {
  opensslWithNewKey({"req", "-x509", "-days", "2", "-subj", "/CN=vx test CA", "-out", file().string()},
                    dir_.path() / "ca.key");
  fs::create_directories(folder());
  fs::copy_file(file(), folder() / "ca.pem");
  openssl({"rehash", folder().string()});
}

Identity TestCa::issue(const std::string& subjectAltName) {
  const fs::path stem = dir_.path() / ("server-" + std::to_string(++issued_));
  Identity identity{stem.string() + ".pem", stem.string() + ".key"};
  const std::string request = stem.string() + ".csr";
  const fs::path extensions =
      dir_.write(stem.filename().string() + ".ext", "subjectAltName=" + subjectAltName + "\n");
  opensslWithNewKey({"req", "-new", "-subj", "/CN=vx test server", "-out", request}, identity.key);
  openssl({"x509", "-req", "-in", request, "-CA", file().string(), "-CAkey",
           (dir_.path() / "ca.key").string(), "-CAcreateserial", "-days", "2", "-extfile",
           extensions.string(), "-out", identity.cert.string()});
  return identity;
}

struct TlsServer::Impl {
  explicit Impl(const Identity& identity) : server(identity.cert.c_str(), identity.key.c_str()) {}
  httplib::SSLServer server;
  std::thread thread;
  int port = 0;
  std::atomic<int> answered = 0;
};

TlsServer::TlsServer(const Identity& identity, Reply reply) : impl_(std::make_unique<Impl>(identity)) {
  httplib::SSLServer& server = impl_->server;
  if (!server.is_valid()) throw std::runtime_error("cannot load the server's certificate or key");
  server.Post(".*", [impl = impl_.get(), reply](const httplib::Request&, httplib::Response& res) {
    ++impl->answered;
    res.status = reply.status;
    res.set_content(reply.body, reply.contentType);
  });
  impl_->port = server.bind_to_any_port("127.0.0.1");
  if (impl_->port <= 0) throw std::runtime_error("cannot bind a loopback port");
  impl_->thread = std::thread([&server] { server.listen_after_bind(); });
  // stop() is a no-op until the accept loop runs, so a server stopped at once would never end.
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TlsServer::~TlsServer() {
  impl_->server.stop();
  impl_->thread.join();
}

std::string TlsServer::url() const { return "https://127.0.0.1:" + std::to_string(impl_->port); }

int TlsServer::answered() const { return impl_->answered; }

}  // namespace vx::test
