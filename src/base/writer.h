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

// Gathers writes into chunks of 64 KiB for `to`, passed on when a chunk fills, on flush() and on
// destruction. For long runs of small prints with nothing else written to `to` meanwhile: they
// keep their order and spare a system call each.
class ChunkedWriter final : public Writer {
 public:
  explicit ChunkedWriter(Writer& to) : to_(to) {}
  ~ChunkedWriter() override { flush(); }
  ChunkedWriter(const ChunkedWriter&) = delete;
  ChunkedWriter& operator=(const ChunkedWriter&) = delete;

  void write(std::string_view bytes) override;
  // Passes on what is gathered, if anything.
  void flush();

 private:
  Writer& to_;
  std::string pending_;
};

// The process's standard streams, or their stand-ins in tests.
struct Streams {
  Writer& out;
  Writer& err;
  std::istream& in;
  bool errIsTerminal = false;  // terminal-only output (transfer progress) is drawn only then
};

}  // namespace vx
