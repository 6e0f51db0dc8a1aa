// The streamed multipart body, checked against the in-memory builder it replaced.
#include "client/multipart.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include <gtest/gtest.h>

#include "run_vx.h"

namespace vx::client {
namespace {

// The body the in-memory builder sent, byte for byte: the wire format the stream must keep.
std::string referenceBody(const std::string& boundary, const std::map<std::string, std::string>& fields,
                          const std::vector<std::string>& paths, const std::vector<std::string>& names) {
  auto escape = [](const std::string& s) {
    std::string out;
    for (char c : s) {
      if (c == '\r') {
        out += "%0D";
      } else if (c == '\n') {
        out += "%0A";
      } else {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
      }
    }
    return out;
  };
  std::string body;
  for (const auto& [name, value] : fields)
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + escape(name) + "\"\r\n\r\n" +
            value + "\r\n";
  for (size_t i = 0; i < paths.size(); ++i) {
    std::ifstream in(paths[i], std::ios::binary);
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"files\"; filename=\"" +
            escape(names[i]) + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" +
            std::string(std::istreambuf_iterator<char>(in), {}) + "\r\n";
  }
  return body + "--" + boundary + "--\r\n";
}

// Everything the stream gives from its current offset, in reads of at most `block` bytes.
std::optional<std::string> drain(MultipartStream& stream, size_t block) {
  std::string out, buffer(block, '\0');
  for (;;) {
    auto n = stream.read(buffer.data(), block);
    if (!n) return std::nullopt;
    if (*n == 0) return out;
    out.append(buffer.data(), *n);
  }
}

TEST(MultipartStream, SendsTheBuilderBytesInAnyBlockSizeAndReplays) {
  test::TempDir dir;
  std::string big(300000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  const std::vector<std::string> paths = {dir.write("a", "AAA").string(), dir.write("empty", "").string(),
                                          dir.write("big", big).string()};
  const std::vector<std::string> names = {"q\"\\.txt", "line\nbreak\r.txt", "caf\xe9\xff.bin"};
  const std::map<std::string, std::string> fields = {{"space_id", "team"}, {"odd \"name\"\r\n", "v\\"}};
  const std::string want = referenceBody("b0und", fields, paths, names);

  auto stream = MultipartStream::plan(fields, paths, names, "b0und");
  ASSERT_TRUE(stream) << stream.error().message;
  EXPECT_EQ((*stream)->contentType(), "multipart/form-data; boundary=b0und");
  EXPECT_EQ((*stream)->size(), static_cast<int64_t>(want.size()));
  for (size_t block : {size_t{1}, size_t{7}, size_t{65536}, size_t{1} << 20}) {
    SCOPED_TRACE(block);
    ASSERT_TRUE((*stream)->seek(0));
    EXPECT_EQ(drain(**stream, block), want);
  }
  // A replay from inside a file part, as a retried send asks for.
  const int64_t middle = static_cast<int64_t>(want.find("AAA")) + 1;
  ASSERT_TRUE((*stream)->seek(middle));
  EXPECT_EQ(drain(**stream, 4096), want.substr(static_cast<size_t>(middle)));
  EXPECT_FALSE((*stream)->seek((*stream)->size() + 1));
}

TEST(MultipartStream, NamesTheFileThatCannotBeOpenedOrChanged) {
  auto missing = MultipartStream::plan({}, {"/nonexistent/x"}, {"x"}, "b");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().message.starts_with("open file /nonexistent/x: ")) << missing.error().message;

  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> change;
    std::string want;
  };
  const Case cases[] = {
      {"Grew", [](const auto& p) { std::ofstream(p, std::ios::app) << "more"; },
       "copy file {}: file changed size while being sent"},
      {"Shrank", [](const auto& p) { std::filesystem::resize_file(p, 10); },
       "copy file {}: file changed size while being sent"},
      {"Removed", [](const auto& p) { std::filesystem::remove(p); },
       "open file {}: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const auto path = dir.write("f", std::string(100000, 'f'));
    auto stream = MultipartStream::plan({}, {path.string()}, {"f"}, "b");
    ASSERT_TRUE(stream);
    c.change(path);
    EXPECT_EQ(drain(**stream, 4096), std::nullopt);
    ASSERT_TRUE((*stream)->failure());
    std::string want = c.want;
    want.replace(want.find("{}"), 2, path.string());
    EXPECT_EQ((*stream)->failure()->message, want);
  }
}

}  // namespace
}  // namespace vx::client
