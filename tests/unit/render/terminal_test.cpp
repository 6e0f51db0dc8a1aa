// Which streams count as terminals for the progress line.
#include "render/terminal.h"

#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include "run_vx.h"

namespace vx::render {
namespace {

#ifdef _WIN32
// Opens real descriptors and checks how isTerminal classes them: a regular file and the null
// device are refused, a pseudo-terminal is accepted. The platform branches supply the device name
// and the close call, and the pseudo-terminal test is built off Windows alone.
constexpr const char* kNullDevice = "NUL";
int closeTerminalTestFd(int fd) { return _close(fd); }
#else
constexpr const char* kNullDevice = "/dev/null";
int closeTerminalTestFd(int fd) { return ::close(fd); }
#endif

TEST(IsTerminal, FilesAndTheNullDeviceAreNot) {
  test::TempDir dir;
  const std::string file = dir.write("f", "").string();
  // The null device is a character device, so ruling out regular files would not be enough.
  for (const std::string& path : {file, std::string(kNullDevice)}) {
    SCOPED_TRACE(path);
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(isTerminal(fd));
    closeTerminalTestFd(fd);
  }
}

#ifndef _WIN32
TEST(IsTerminal, APseudoTerminalIs) {
  // The other end cannot be opened until grantpt and unlockpt have succeeded. O_NOCTTY stops it
  // from becoming the test process's controlling terminal.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  EXPECT_TRUE(isTerminal(terminal));
  ::close(terminal);
  ::close(master);
}
#endif

}  // namespace
}  // namespace vx::render
