// Output streams: everything vx prints goes through a Writer.
#pragma once

#include <istream>
#include <string>
#include <string_view>

namespace vx {

class Writer {
 public:
  virtual ~Writer() = default;
  // One immediate write of all of `bytes`; write errors are ignored.
  virtual void write(std::string_view bytes) = 0;
};

// Writes straight to a file descriptor, unbuffered, so stdout and stderr keep program order.
class FdWriter final : public Writer {
 public:
  explicit FdWriter(int fd) : fd_(fd) {}
  void write(std::string_view bytes) override;

 private:
  int fd_;
};

// Collects the text, for tests.
class StringWriter final : public Writer {
 public:
  void write(std::string_view bytes) override { text_ += bytes; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

struct Streams {
  Writer& out;
  Writer& err;
  std::istream& in;
  bool errIsTerminal = false;
};

}  // namespace vx
