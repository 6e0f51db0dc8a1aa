// multipart/form-data writer.
#include "client/multipart.h"

#include <cerrno>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

namespace vx::client {

namespace {

// Quotes and backslashes in form names are escaped with a backslash. A line break would end the
// part's header early, so CR and LF are percent-encoded, as browsers send them.
std::string escapeQuotes(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\r') {
      out += "%0D";
      continue;
    }
    if (c == '\n') {
      out += "%0A";
      continue;
    }
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::string fieldHeader(const std::string& boundary, const std::string& name) {
  return fmt::format("--{}\r\nContent-Disposition: form-data; name=\"{}\"\r\n\r\n", boundary,
                     escapeQuotes(name));
}

std::string fileHeader(const std::string& boundary, const std::string& fileName) {
  return fmt::format(
      "--{}\r\nContent-Disposition: form-data; name=\"files\"; filename=\"{}\"\r\n"
      "Content-Type: application/octet-stream\r\n\r\n",
      boundary, escapeQuotes(fileName));
}

// A file opened for the body, closed on every way out.
class OpenFile {
 public:
  explicit OpenFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Appends the whole file to `out`; the size may differ from the one planned.
Status appendFile(int fd, std::string& out) {
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) return {};
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(std::strerror(errno));
    }
    out.append(buffer, static_cast<size_t>(n));
  }
}

}  // namespace

std::string randomBoundary() {
  std::random_device rd;
  std::string out;
  for (int i = 0; i < 30; ++i) out += fmt::format("{:02x}", rd() & 0xff);
  return out;
}

Result<MultipartBody> buildMultipart(const std::map<std::string, std::string>& fields,
                                     const std::vector<std::string>& filePaths,
                                     const std::vector<std::string>& fileNames) {
  MultipartBody body{randomBoundary(), {}};
  // Size the body once so a large upload never holds two copies while the buffer grows.
  size_t total = body.boundary.size() + 8;
  for (const auto& [name, value] : fields)
    total += fieldHeader(body.boundary, name).size() + value.size() + 2;
  for (size_t i = 0; i < filePaths.size(); ++i) {
    struct stat st {};
    if (::stat(filePaths[i].c_str(), &st) == 0 && S_ISREG(st.st_mode))
      total += static_cast<size_t>(st.st_size);
    total += fileHeader(body.boundary, fileNames[i]).size() + 2;
  }
  body.bytes.reserve(total);

  for (const auto& [name, value] : fields) {
    body.bytes += fieldHeader(body.boundary, name);
    body.bytes += value;
    body.bytes += "\r\n";
  }
  for (size_t i = 0; i < filePaths.size(); ++i) {
    OpenFile file(filePaths[i]);
    if (file.fd() < 0) return std::unexpected(osError("open file", filePaths[i], errno));
    body.bytes += fileHeader(body.boundary, fileNames[i]);
    if (auto copied = appendFile(file.fd(), body.bytes); !copied)
      return std::unexpected(wrapError("copy file " + filePaths[i], copied.error()));
    body.bytes += "\r\n";
  }
  body.bytes += "--" + body.boundary + "--\r\n";
  return body;
}

}  // namespace vx::client
