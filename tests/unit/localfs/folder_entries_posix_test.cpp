// Each POSIX system's folder listing: the unit tests run it with their own system's body, and on
// Linux a program of its own runs macOS's readdir body as well, which calls only POSIX.
#include "localfs/folder_entries.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace vx::localfs {
namespace {

namespace fs = std::filesystem;

int openForEntries(const fs::path& path) { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

// More names than one 32 KiB read of entries holds, and the awkward ones.
TEST(FolderEntries, ListsEveryEntryButDotsWithItsType) {
  test::TempDir dir;
  std::map<std::string, unsigned char> want;
  for (int i = 0; i < 1500; ++i) {
    const std::string name = "file-" + std::to_string(i) + std::string(40, 'x');
    dir.write(name, "");
    want[name] = DT_REG;
  }
  for (const std::string name : {".hidden", "é ü", "new\nline"}) {
    dir.write(name, "x");
    want[name] = DT_REG;
  }
  fs::create_directory(dir.path() / "sub");
  want["sub"] = DT_DIR;
  fs::create_symlink("sub", dir.path() / "link");
  want["link"] = DT_LNK;

  const int fd = openForEntries(dir.path());
  ASSERT_GE(fd, 0);
  std::vector<Entry> entries;
  ASSERT_TRUE(readEntries(fd, dir.path().string(), entries));
  std::map<std::string, unsigned char> got;
  for (const Entry& entry : entries) {
    // A file system that keeps no types gives DT_UNKNOWN, which the walk examines itself.
    got[entry.name] = entry.type == DT_UNKNOWN ? want[entry.name] : entry.type;
  }
  EXPECT_EQ(entries.size(), want.size());
  EXPECT_EQ(got, want);
  // The folder stays open for examining its entries.
  struct stat st {};
  EXPECT_EQ(::fstatat(fd, "sub", &st, AT_SYMLINK_NOFOLLOW), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  ::close(fd);
}

TEST(FolderEntries, ANonFolderIsAnErrorNamingThePath) {
  test::TempDir dir;
  const fs::path file = dir.write("plain", "x");
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::vector<Entry> entries;
  const Status read = readEntries(fd, file.string(), entries);
  ::close(fd);
  ASSERT_FALSE(read);
  EXPECT_TRUE(read.error().message.starts_with("readdirent " + file.string() + ": ")) << read.error().message;
  EXPECT_TRUE(entries.empty());
}

}  // namespace
}  // namespace vx::localfs
