// multipart/form-data writer.
#include "client/multipart.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <fmt/format.h>

#include "base/random.h"
#include "client/multipart_file.h"

namespace vx::client {

namespace {

// Quotes and backslashes in form names are escaped with a backslash. A line break would end the
// part's header early, so CR and LF are percent-encoded, as browsers send them.
std::string escapeQuotes(const std::string& s) {
  // Builds a new string rather than editing in place, since each replaced character grows: `a"b`
  // becomes `a\"b`, and a line feed becomes the three characters %0A.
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

// The empty line at the end closes the part's header, so the value must follow directly; the
// caller adds the CRLF that ends the value.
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

}  // namespace

std::string randomBoundary() {
  std::array<unsigned char, 30> bytes;
  randomBytes(bytes);
  std::string out;
  // Zero padding keeps two digits per byte, so 30 bytes always give 60 characters: 0x0a adds "0a",
  // not "a".
  for (unsigned char b : bytes) out += fmt::format("{:02x}", b);
  return out;
}

// Text collects in `text` until a file interrupts it, so segments alternate: text, file, text, and
// so on, ending in text. Two files give five segments, no files give one. `fileNames` is indexed
// without a check and must be at least as long as `filePaths`.
Result<std::unique_ptr<MultipartStream>> MultipartStream::plan(
    const std::map<std::string, std::string>& fields, const std::vector<std::string>& filePaths,
    const std::vector<std::string>& fileNames, std::string boundary) {
  std::unique_ptr<MultipartStream> stream(new MultipartStream(std::move(boundary)));
  const std::string& b = stream->boundary_;
  std::string text;
  for (const auto& [name, value] : fields) text += fieldHeader(b, name) + value + "\r\n";
  // Asked once, before the first open, because on POSIX the call may also raise the soft
  // descriptor limit.
  const int keptBelow = filePaths.empty() ? 0 : keptDescriptorLimit(filePaths.size());
  for (size_t i = 0; i < filePaths.size(); ++i) {
    auto checked = openChecked(filePaths[i]);
    // Returning here destroys `stream`, whose destructor closes the descriptors kept so far.
    if (!checked) return std::unexpected(checked.error());
    // The lowest free descriptor comes back, so its number says how close the limit is.
    if (checked->fd >= keptBelow) {
      closeFile(checked->fd);
      // -1 tells fileDescriptor to open the path again later; the size from this check still fixes
      // the layout.
      checked->fd = -1;
    }
    stream->files_.push_back({filePaths[i], checked->fd});
    stream->addText(std::move(text) + fileHeader(b, fileNames[i]));
    // `start` is the body size so far, so the segment goes in before `size_` grows. After 100
    // bytes of text, a 50-byte file starts at 100 and the next text at 150.
    stream->segments_.push_back({stream->size_, checked->size, {}, i});
    stream->size_ += checked->size;
    // The CRLF that ends a file's content travels with the next text segment, ahead of the next
    // boundary.
    text = "\r\n";
  }
  stream->addText(std::move(text) + "--" + b + "--\r\n");
  return stream;
}

MultipartStream::~MultipartStream() {
  closeReopened();
  for (const OpenFile& file : files_) {
    if (file.fd >= 0) closeFile(file.fd);
  }
}

void MultipartStream::addText(std::string text) {
  // Measured before the text is moved away in the next statement.
  const auto size = static_cast<int64_t>(text.size());
  segments_.push_back({size_, size, std::move(text), std::nullopt});
  size_ += size;
}

void MultipartStream::closeReopened() {
  if (reopened_ >= 0) closeFile(reopened_);
  // Resetting to -1 makes a second call harmless and lets fileDescriptor open the next file that
  // was not kept.
  reopened_ = -1;
}

bool MultipartStream::seek(int64_t offset) {
  if (offset < 0 || offset > size_) return false;
  // The last segment starting at or before `offset`.
  auto it = std::upper_bound(segments_.begin(), segments_.end(), offset,
                             [](int64_t off, const Segment& s) { return off < s.start; });
  // With starts 0, 100 and 150, offset 120 finds index 2 and steps back to 1. The first segment
  // starts at 0, so the subtraction cannot go below zero. An empty file shares its start with the
  // text after it, and that text is chosen.
  const size_t index = static_cast<size_t>(it - segments_.begin()) - 1;
  // `reopened_` belongs to the current segment; left open across a move, it would be taken for
  // another file's descriptor.
  if (index != current_) closeReopened();
  current_ = index;
  offset_ = offset;
  failure_.reset();
  return true;
}

std::optional<size_t> MultipartStream::read(char* buffer, size_t capacity) {
  // A failure sticks until seek clears it. Bytes copied earlier in a failing call are not reported
  // although `offset_` has passed them, so a retry has to seek first.
  if (failure_) return std::nullopt;
  size_t filled = 0;
  while (filled < capacity && current_ < segments_.size()) {
    const Segment& segment = segments_[current_];
    const int64_t into = offset_ - segment.start;
    // Stops at the segment's planned end, so a file that has grown never spills extra bytes into
    // the body.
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
      // Runs before closeReopened so that it can use the descriptor the bytes came from. An empty
      // file also gets here, after a zero-byte read, and must still be empty.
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
  // Blocks after the first one of a file that was not kept reuse this descriptor, so at most one
  // is open beyond the kept ones.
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
  auto n = readFileAt(fd, path, buffer, capacity, offset);
  if (!n) {
    failure_ = n.error();
    return std::nullopt;
  }
  // No bytes although some were asked for means the file ended before its planned size; without
  // this failure, read would loop forever. An empty file asks for zero bytes and passes.
  if (*n == 0 && capacity > 0) {
    failure_ = wrapError("copy file " + path, Error{"file changed size while being sent"});
    return std::nullopt;
  }
  return *n;
}

bool MultipartStream::checkSize(const Segment& segment) {
  const int fd = fileDescriptor(segment);
  if (fd < 0) return false;
  const std::string& path = files_[*segment.file].path;
  auto size = fileSize(fd, path);
  if (!size) {
    failure_ = size.error();
    return false;
  }
  // Growth shows only here: a file planned at 50 bytes and now 70 has its first 50 copied, then
  // fails.
  if (*size != segment.size) {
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
