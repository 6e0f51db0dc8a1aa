// The descriptor writer on Windows: bytes out exactly as elsewhere.
#ifdef _WIN32

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "base/writer.h"
#include "temp_dir.h"

namespace vx {
namespace {

// A descriptor in the C runtime's text mode would write "a\r\nb".
TEST(FdWriterWindows, NoLineEndTranslation) {
  test::TempDir dir;
  const std::filesystem::path file = dir.path() / "out";
  const int fd = ::_wopen(file.c_str(), _O_WRONLY | _O_CREAT | _O_TEXT, _S_IREAD | _S_IWRITE);
  ASSERT_GE(fd, 0);
  FdWriter(fd).write("a\nb");
  ::_close(fd);
  EXPECT_EQ(test::readFile(file), "a\nb");
}

}  // namespace
}  // namespace vx

#endif  // _WIN32
