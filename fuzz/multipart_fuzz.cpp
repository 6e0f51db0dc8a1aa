// The multipart builder: whatever the field names, values, file names and file contents, every
// part's header stays one line per header with its name quoted whole, and the parts follow in
// order with their contents intact.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include <fuzzer/FuzzedDataProvider.h>

#include "client/multipart.h"

namespace {

[[noreturn]] void fault() { std::abort(); }

// The name as the builder must write it between the quotes: CR and LF percent-encoded, quotes
// and backslashes escaped.
std::string escapedName(const std::string& name) {
  std::string out;
  for (char c : name) {
    if (c == '\r')
      out += "%0D";
    else if (c == '\n')
      out += "%0A";
    else {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
  }
  return out;
}

// Consumes `expected` at `pos` of `body`, or reports a fault.
void expect(const std::string& body, size_t& pos, const std::string& expected) {
  if (body.compare(pos, expected.size(), expected) != 0) fault();
  pos += expected.size();
}

// Consumes a quoted name: everything up to the first quote no backslash escapes, which must be
// the quote the builder closed it with, and no line break on the way.
std::string quotedName(const std::string& body, size_t& pos) {
  std::string raw;
  for (; pos < body.size() && body[pos] != '"'; ++pos) {
    if (body[pos] == '\r' || body[pos] == '\n') fault();
    if (body[pos] == '\\') raw += body[pos++];
    if (pos >= body.size()) fault();
    raw += body[pos];
  }
  expect(body, pos, "\"");
  return raw;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("vx-fuzz-multipart-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  FuzzedDataProvider input(data, size);
  std::map<std::string, std::string> fields;
  for (int n = input.ConsumeIntegralInRange(0, 4); n > 0; --n) {
    std::string name = input.ConsumeRandomLengthString(64);
    fields[name] = input.ConsumeRandomLengthString(256);
  }
  std::vector<std::string> paths, names, contents;
  for (int n = input.ConsumeIntegralInRange(0, 3); n > 0; --n) {
    paths.push_back((dir / std::to_string(paths.size())).string());
    names.push_back(input.ConsumeRandomLengthString(64));
    contents.push_back(input.ConsumeRandomLengthString(512));
    std::ofstream(paths.back(), std::ios::binary | std::ios::trunc) << contents.back();
  }

  const std::string boundary = "fuzz-boundary-0123456789";
  auto stream = vx::client::MultipartStream::plan(fields, paths, names, boundary);
  if (!stream) fault();
  std::string bytes;
  char chunk[4096];
  for (;;) {
    const std::optional<size_t> n = (*stream)->read(chunk, sizeof chunk);
    if (!n) fault();
    if (*n == 0) break;
    bytes.append(chunk, *n);
  }
  if (bytes.size() != static_cast<size_t>((*stream)->size())) fault();
  const std::string delimiter = "--" + boundary + "\r\n";
  size_t pos = 0;
  for (const auto& [name, value] : fields) {
    expect(bytes, pos, delimiter + "Content-Disposition: form-data; name=\"");
    if (quotedName(bytes, pos) != escapedName(name)) fault();
    expect(bytes, pos, "\r\n\r\n" + value + "\r\n");
  }
  for (size_t i = 0; i < paths.size(); ++i) {
    expect(bytes, pos, delimiter + "Content-Disposition: form-data; name=\"files\"; filename=\"");
    if (quotedName(bytes, pos) != escapedName(names[i])) fault();
    expect(bytes, pos, "\r\nContent-Type: application/octet-stream\r\n\r\n" + contents[i] + "\r\n");
  }
  expect(bytes, pos, "--" + boundary + "--\r\n");
  if (pos != bytes.size()) fault();
  return 0;
}
