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
// Its size is fixed by the plan; a file that no longer matches it stops the body.
class MultipartStream {
 public:
  // Lays out `fields` and the files, the file at each index of `filePaths` named by the same index
  // of `fileNames`; every file is opened once to take its size. Errors: "open file <path>: <cause>".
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
  // nullopt once a file cannot be opened or read or has changed size (see failure()).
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
    std::optional<size_t> file;  // index into `paths_`, when a file
  };

  explicit MultipartStream(std::string boundary) : boundary_(std::move(boundary)) {}
  void addText(std::string text);
  // Copies from the file of `segment`, at `offset` into it; nullopt after noting a failure.
  std::optional<size_t> readFile(const Segment& segment, int64_t offset, char* buffer, size_t capacity);
  // Fails unless the open file still has the planned size: a file that grew or shrank would make
  // the body disagree with its announced length.
  bool checkSize(const Segment& segment);
  void closeFile();

  std::string boundary_;
  std::vector<std::string> paths_;
  std::vector<Segment> segments_;
  int64_t size_ = 0;
  size_t current_ = 0;  // index of the segment holding `offset_`
  int64_t offset_ = 0;  // offset in the body
  int fd_ = -1;         // the file of the current segment, once opened
  std::optional<Error> failure_;
};

// A random boundary: 30 random bytes in hex, as common multipart writers make them.
std::string randomBoundary();

}  // namespace vx::client
