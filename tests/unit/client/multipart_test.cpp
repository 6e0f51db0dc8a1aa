// The streamed multipart body, checked against the in-memory builder it replaced.
#include "client/multipart.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#ifndef _WIN32
#include <sys/resource.h>
#endif
#include <sys/stat.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif
#include <unistd.h>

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

#ifndef _WIN32  // FIFOs and descriptor limits are POSIX's
// Nothing is laid out, so nothing is sent, unless every file can be sent as it stands.
TEST(MultipartStream, RefusesAPlanWithAFileThatCannotBeSent) {
  test::TempDir dir;
  const auto ok = dir.write("ok", std::string(100000, 'o'));
  const auto folder = dir.path() / "folder";
  std::filesystem::create_directory(folder);
  const auto link = dir.path() / "link";
  std::filesystem::create_directory_symlink(folder, link);
  const auto fifo = dir.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto missing = dir.path() / "missing";

  struct Case {
    std::filesystem::path path;
    std::string cause;
  };
  const Case cases[] = {
      {missing, "open file {}: No such file or directory"},
      {folder, "copy file {}: Is a directory"},
      {link, "copy file {}: Is a directory"},
      {fifo, "copy file {}: not a regular file"},  // refused without waiting for a writer
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto stream = MultipartStream::plan({}, {ok.string(), c.path.string()}, {"ok", "x"}, "b");
    ASSERT_FALSE(stream);
    std::string want = c.cause;
    want.replace(want.find("{}"), 2, c.path.string());
    EXPECT_EQ(stream.error().message, want);
  }
}
#endif

TEST(MultipartStream, NamesTheFileThatChangedWhileSent) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> change;
  };
  const Case cases[] = {
      {"Grew", [](const auto& p) { std::ofstream(p, std::ios::app) << "more"; }},
      {"Shrank", [](const auto& p) { std::filesystem::resize_file(p, 10); }},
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
    EXPECT_EQ((*stream)->failure()->message,
              "copy file " + path.string() + ": file changed size while being sent");
  }
}

// The file that was checked is the one sent: replacing the path afterwards, as an editor saving
// through a new file does, changes nothing.
TEST(MultipartStream, SendsTheFileItChecked) {
  test::TempDir dir;
  const auto path = dir.write("f", "checked");
  const std::vector<std::string> paths = {path.string()};
  const std::string want = referenceBody("b", {}, paths, {"f"});
  auto stream = MultipartStream::plan({}, paths, {"f"}, "b");
  ASSERT_TRUE(stream);
  std::error_code replaced;
  std::filesystem::rename(dir.write("f.new", "swapped"), path, replaced);
#ifndef _WIN32  // Windows may refuse to replace a file held open for sending
  ASSERT_FALSE(replaced) << replaced.message();
#endif
  EXPECT_EQ(drain(**stream, 4096), want);
}

#ifndef _WIN32  // FIFOs and descriptor limits are POSIX's
// Under a low limit on open descriptors, the files that cannot stay open are opened again when
// they are sent, and the body is the same. Run in a child, whose limit the test can lower for good.
TEST(MultipartStream, OpensAgainWhatTheDescriptorLimitCannotKeep) {
  test::TempDir dir;
  std::vector<std::string> paths, names;
  for (int i = 0; i < 300; ++i) {
    paths.push_back(
        dir.write("f" + std::to_string(i), std::string(static_cast<size_t>(i), 'a' + i % 26)).string());
    names.push_back("f" + std::to_string(i));
  }
  const std::string want = referenceBody("b", {}, paths, names);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const rlimit low{128, 128};
    if (::setrlimit(RLIMIT_NOFILE, &low) != 0) ::_exit(2);
    auto stream = MultipartStream::plan({}, paths, names, "b");
    if (!stream) ::_exit(3);
    // Twice, as a replayed send reads it.
    if (drain(**stream, 1000) != want || !(*stream)->seek(0) || drain(**stream, 65536) != want) ::_exit(4);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

}  // namespace
}  // namespace vx::client
