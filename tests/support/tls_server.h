// A certificate authority made for one test, and an HTTPS server on 127.0.0.1 with a certificate
// it signed.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "loopback_server.h"
#include "run_vx.h"

namespace vx::test {

// A private key and the certificate that goes with it.
struct Identity {
  std::filesystem::path cert;
  std::filesystem::path key;
};

// A fresh CA, trusted by nobody until a test says so. Made with the openssl tool; the constructor
// and issue() throw std::runtime_error when it fails.
class TestCa {
 public:
  TestCa();
  // The CA's certificate, as a PEM file and as a hashed folder that holds only it.
  std::filesystem::path file() const { return dir_.path() / "ca.pem"; }
  std::filesystem::path folder() const { return dir_.path() / "hashed"; }
  // A certificate signed by this CA for `subjectAltName` ("IP:127.0.0.1", "DNS:example.test").
  Identity issue(const std::string& subjectAltName);

 private:
  TempDir dir_;
  int issued_ = 0;
};

// Answers every POST with `reply` over HTTPS, presenting `identity`.
class TlsServer {
 public:
  TlsServer(const Identity& identity, Reply reply);
  ~TlsServer();
  TlsServer(const TlsServer&) = delete;
  TlsServer& operator=(const TlsServer&) = delete;

  std::string url() const;  // "https://127.0.0.1:PORT"
  // How many requests were answered: a handshake that failed answers none.
  int answered() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vx::test
