// The multipart body's files on Windows: opened by their UTF-8 names, folders and devices refused
// in the words POSIX systems give.
#ifdef _WIN32
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "base/fs.h"
#include "client/multipart.h"
#include "run_vx.h"

namespace vx::client {
namespace {

// Reads until a call returns zero bytes or an error. Both end the loop, so a failed read shows up
// in the caller as a body that is too short.
std::string drainWindowsBody(MultipartStream& stream) {
  std::string body;
  char block[7];  // small, so reads land at offsets inside the file
  while (auto n = stream.read(block, sizeof block)) {
    if (*n == 0) break;
    body.append(block, *n);
  }
  return body;
}

TEST(MultipartStreamWindows, SendsAFileNamedInUtf8) {
  test::TempDir dir;
  const std::string path = utf8FromPath(dir.path()) + "\\caf\u00e9 \u4e2d.txt";
  // Binary mode keeps the lone "\n" as written, where text mode on Windows would store "\r\n" and
  // the body would not match. The temporary stream closes at the end of this statement, so the
  // bytes are on disk before plan opens the file.
  std::ofstream(pathFromUtf8(path), std::ios::binary) << "line\r\nbytes as they are\n";
  auto stream = MultipartStream::plan({}, {path}, {"x"}, "b");
  ASSERT_TRUE(stream) << stream.error().message;
  const std::string body = drainWindowsBody(**stream);
  // The searched text runs from the blank line after the part's headers to the closing boundary,
  // so bytes added or lost around the content fail too.
  EXPECT_NE(body.find("\r\n\r\nline\r\nbytes as they are\n\r\n--b--\r\n"), std::string::npos) << body;
  EXPECT_EQ(static_cast<int64_t>(body.size()), (*stream)->size());
}

TEST(MultipartStreamWindows, RefusesFoldersDevicesAndMissingFiles) {
  test::TempDir dir;
  const std::string folder = utf8FromPath(dir.path()) + "\\folder";
  std::filesystem::create_directory(pathFromUtf8(folder));
  const std::string missing = utf8FromPath(dir.path()) + "\\missing";
  struct Case {
    std::string path;
    std::string wantPrefix;
  };
  // Wanted texts are prefixes because the missing file's message goes on with the system's own
  // words, which are left open here.
  const Case cases[] = {
      {folder, "copy file " + folder + ": Is a directory"},
      {"NUL", "copy file NUL: not a regular file"},
      {missing, "open file " + missing + ": "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto stream = MultipartStream::plan({}, {c.path}, {"x"}, "b");
    ASSERT_FALSE(stream);
    EXPECT_TRUE(stream.error().message.starts_with(c.wantPrefix)) << stream.error().message;
  }
}

}  // namespace
}  // namespace vx::client
#endif
