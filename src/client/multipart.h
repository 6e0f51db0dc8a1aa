// multipart/form-data bodies produced while they are sent: part headers and file contents are read
// in blocks, so an upload of any size holds one block, not the files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "net/http.h"

namespace vx::client {

// A whole form laid out from its plan: text fields first, then one part named "files" per file.
// Every file is checked before the body is laid out, so a file that cannot be sent stops the
// upload before its first byte; a file that changes afterwards stops the body where it is met.
class MultipartStream {
 public:
  // Lays out `fields` and the files, the file at each index of `filePaths` named by the same index
  // of `fileNames`. Every file is opened and must be a regular file; its size then is its size in
  // the body. The files stay open until they are sent, as far as the limit on open descriptors
  // allows; past it, a file is opened again when its turn comes. Errors: "open file <path>:
  // <cause>", or "copy file <path>: <cause>" for a folder or another kind of file that cannot be
  // sent as it stands.
  static Result<std::unique_ptr<MultipartStream>> plan(const std::map<std::string, std::string>& fields,
                                                       const std::vector<std::string>& filePaths,
                                                       const std::vector<std::string>& fileNames,
                                                       std::string boundary);
  ~MultipartStream();
  MultipartStream(const MultipartStream&) = delete;
  MultipartStream& operator=(const MultipartStream&) = delete;

  // The "Content-Type" value that announces the boundary.
  std::string contentType() const { return "multipart/form-data; boundary=" + boundary_; }
  // The body's length in bytes, as planned.
  int64_t size() const { return size_; }
  // Fills up to `capacity` bytes of `buffer` from the current offset: the count, 0 at the end, or
  // nullopt once a file cannot be opened again or read, or has changed size (see failure()).
  std::optional<size_t> read(char* buffer, size_t capacity);
  // Moves the current offset to `offset` and clears a failure; false past the end.
  bool seek(int64_t offset);
  // Why the last read stopped: "open file <path>: <cause>" or "copy file <path>: <cause>".
  const std::optional<Error>& failure() const { return failure_; }
  // This stream as a request body; the stream must outlive the request.
  net::BodySource source();

 private:
  // A run of the body: literal text, or the whole of one file.
  struct Segment {
    int64_t start;  // offset in the body
    int64_t size;
    std::string text;            // the bytes, when not a file
    std::optional<size_t> file;  // index into `files_`, when a file
  };
  // A planned file and the descriptor it was checked through, kept until the stream ends; -1 when
  // the descriptor limit left no room to keep it.
  struct OpenFile {
    std::string path;
    int fd = -1;
  };

  explicit MultipartStream(std::string boundary) : boundary_(std::move(boundary)) {}
  void addText(std::string text);
  // The descriptor of the file of `segment`: the one kept from the check, or the file opened and
  // checked again; -1 after noting a failure.
  int fileDescriptor(const Segment& segment);
  // Copies from the file of `segment`, at `offset` into it; nullopt after noting a failure.
  std::optional<size_t> readFile(const Segment& segment, int64_t offset, char* buffer, size_t capacity);
  // Fails unless the file still has the planned size: a file that grew or shrank would make the
  // body disagree with its announced length.
  bool checkSize(const Segment& segment);
  void closeReopened();

  std::string boundary_;
  std::vector<OpenFile> files_;
  std::vector<Segment> segments_;
  int64_t size_ = 0;
  size_t current_ = 0;  // index of the segment holding `offset_`
  int64_t offset_ = 0;  // offset in the body
  int reopened_ = -1;   // the current segment's file, opened again because it was not kept
  std::optional<Error> failure_;
};

// A random boundary: 30 random bytes in hex, as common multipart writers make them.
std::string randomBoundary();

}  // namespace vx::client
