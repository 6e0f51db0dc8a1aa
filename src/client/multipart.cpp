// multipart/form-data writer.
#include "client/multipart.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "base/random.h"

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

// A file opened and checked for sending: its descriptor and its size.
struct CheckedFile {
  int fd;
  int64_t size;
};

// Opens `path` and checks that it can be sent as it stands: a regular file, whose size fixes its
// part of the body. Non-blocking, so that a FIFO is refused instead of waiting for a writer. A
// folder fails as reading it would, with the platform's words.
Result<CheckedFile> openChecked(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return std::unexpected(osError("open file", path, errno));
  struct stat st {};
  std::optional<Error> refused;
  if (::fstat(fd, &st) != 0)
    refused = osError("open file", path, errno);
  else if (S_ISDIR(st.st_mode))
    refused = osError("copy file", path, EISDIR);
  else if (!S_ISREG(st.st_mode))
    refused = wrapError("copy file " + path, Error{"not a regular file"});
  if (refused) {
    ::close(fd);
    return std::unexpected(*refused);
  }
  return CheckedFile{fd, static_cast<int64_t>(st.st_size)};
}

// Descriptors left free for the transfer itself: its sockets, the resolver, libraries.
constexpr int kReservedDescriptors = 64;

// The number below which a checked file's descriptor may stay open. The soft limit is raised
// towards the hard one first, so a plan of many thousands of files normally keeps them all;
// whatever does not fit is opened again when it is sent.
int keptDescriptorLimit(size_t files) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  const rlim_t wanted = static_cast<rlim_t>(files) + 4 * kReservedDescriptors;
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  const rlim_t usable = std::min<rlim_t>(limit.rlim_cur, std::numeric_limits<int>::max());
  return static_cast<int>(usable) - kReservedDescriptors;
}

}  // namespace

std::string randomBoundary() {
  std::array<unsigned char, 30> bytes;
  randomBytes(bytes);
  std::string out;
  for (unsigned char b : bytes) out += fmt::format("{:02x}", b);
  return out;
}

Result<std::unique_ptr<MultipartStream>> MultipartStream::plan(
    const std::map<std::string, std::string>& fields, const std::vector<std::string>& filePaths,
    const std::vector<std::string>& fileNames, std::string boundary) {
  std::unique_ptr<MultipartStream> stream(new MultipartStream(std::move(boundary)));
  const std::string& b = stream->boundary_;
  std::string text;
  for (const auto& [name, value] : fields) text += fieldHeader(b, name) + value + "\r\n";
  const int keptBelow = filePaths.empty() ? 0 : keptDescriptorLimit(filePaths.size());
  for (size_t i = 0; i < filePaths.size(); ++i) {
    auto checked = openChecked(filePaths[i]);
    if (!checked) return std::unexpected(checked.error());
    // The lowest free descriptor comes back, so its number says how close the limit is.
    if (checked->fd >= keptBelow) {
      ::close(checked->fd);
      checked->fd = -1;
    }
    stream->files_.push_back({filePaths[i], checked->fd});
    stream->addText(std::move(text) + fileHeader(b, fileNames[i]));
    stream->segments_.push_back({stream->size_, checked->size, {}, i});
    stream->size_ += checked->size;
    text = "\r\n";
  }
  stream->addText(std::move(text) + "--" + b + "--\r\n");
  return stream;
}

MultipartStream::~MultipartStream() {
  closeReopened();
  for (const OpenFile& file : files_) {
    if (file.fd >= 0) ::close(file.fd);
  }
}

void MultipartStream::addText(std::string text) {
  const auto size = static_cast<int64_t>(text.size());
  segments_.push_back({size_, size, std::move(text), std::nullopt});
  size_ += size;
}

void MultipartStream::closeReopened() {
  if (reopened_ >= 0) ::close(reopened_);
  reopened_ = -1;
}

bool MultipartStream::seek(int64_t offset) {
  if (offset < 0 || offset > size_) return false;
  // The last segment starting at or before `offset`.
  auto it = std::upper_bound(segments_.begin(), segments_.end(), offset,
                             [](int64_t off, const Segment& s) { return off < s.start; });
  const size_t index = static_cast<size_t>(it - segments_.begin()) - 1;
  if (index != current_) closeReopened();
  current_ = index;
  offset_ = offset;
  failure_.reset();
  return true;
}

std::optional<size_t> MultipartStream::read(char* buffer, size_t capacity) {
  if (failure_) return std::nullopt;
  size_t filled = 0;
  while (filled < capacity && current_ < segments_.size()) {
    const Segment& segment = segments_[current_];
    const int64_t into = offset_ - segment.start;
    size_t n = std::min(capacity - filled, static_cast<size_t>(segment.size - into));
    if (segment.file) {
      auto got = readFile(segment, into, buffer + filled, n);
      if (!got) return std::nullopt;
      n = *got;
    } else {
      std::memcpy(buffer + filled, segment.text.data() + into, n);
    }
    filled += n;
    offset_ += static_cast<int64_t>(n);
    if (offset_ == segment.start + segment.size) {
      if (segment.file && !checkSize(segment)) return std::nullopt;
      closeReopened();
      ++current_;
    }
  }
  return filled;
}

int MultipartStream::fileDescriptor(const Segment& segment) {
  const OpenFile& file = files_[*segment.file];
  if (file.fd >= 0) return file.fd;
  if (reopened_ >= 0) return reopened_;
  auto checked = openChecked(file.path);
  if (!checked) {
    failure_ = checked.error();
    return -1;
  }
  reopened_ = checked->fd;
  return reopened_;
}

std::optional<size_t> MultipartStream::readFile(const Segment& segment, int64_t offset, char* buffer,
                                                size_t capacity) {
  const int fd = fileDescriptor(segment);
  if (fd < 0) return std::nullopt;
  const std::string& path = files_[*segment.file].path;
  for (;;) {
    const ssize_t n = ::pread(fd, buffer, capacity, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      failure_ = osError("copy file", path, errno);
      return std::nullopt;
    }
    if (n == 0 && capacity > 0) {
      failure_ = wrapError("copy file " + path, Error{"file changed size while being sent"});
      return std::nullopt;
    }
    return static_cast<size_t>(n);
  }
}

bool MultipartStream::checkSize(const Segment& segment) {
  const int fd = fileDescriptor(segment);
  if (fd < 0) return false;
  const std::string& path = files_[*segment.file].path;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    failure_ = osError("copy file", path, errno);
    return false;
  }
  if (static_cast<int64_t>(st.st_size) != segment.size) {
    failure_ = wrapError("copy file " + path, Error{"file changed size while being sent"});
    return false;
  }
  return true;
}

net::BodySource MultipartStream::source() {
  return net::BodySource{size_, [this](char* buffer, size_t capacity) { return read(buffer, capacity); },
                         [this](int64_t offset) { return seek(offset); }};
}

}  // namespace vx::client
