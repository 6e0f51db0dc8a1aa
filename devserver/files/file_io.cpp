// Whole-file helpers.
#include "files/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include <fmt/format.h>

namespace dev::files {

namespace fs = std::filesystem;

// Reads and replaces whole files, and supplies the modification times used to notice a change
// between a read and a write. A write makes the parent folders, fills a randomly named sibling and
// renames it only once writing and closing have succeeded; failures after the open unlink the
// sibling. The one thing kept between calls is the random generator behind the sibling names.
std::expected<std::string, std::string> readWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(fmt::format("cannot open {}: {}", path.string(), std::strerror(errno)));
  std::ostringstream buffer;
  // An empty file sets the fail bit on `buffer`, not on `in`, so it reads as an empty string and
  // not as an error.
  buffer << in.rdbuf();
  if (in.bad()) return std::unexpected(fmt::format("cannot read {}", path.string()));
  return std::move(buffer).str();
}

namespace {

std::string temporarySibling(const fs::path& path) {
  // One generator per thread, so concurrent writers draw names without a lock.
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  // Same folder as the target, because rename() cannot cross file systems: "/s/a.txt" gives
  // "/s/.a.txt.vx-" and 16 hex digits.
  return fmt::format("{}/.{}.vx-{:016x}", path.parent_path().string(), path.filename().string(), rng());
}

bool writeAll(int fd, std::string_view content) {
  while (!content.empty()) {
    ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    // A write may take only part of the data: of 10 bytes with 4 written, the loop goes on with
    // the last 6.
    content.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

std::expected<void, std::string> writeWhole(const fs::path& path, std::string_view content) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec)
    return std::unexpected(fmt::format("cannot create {}: {}", path.parent_path().string(), ec.message()));

  mode_t mode = 0666;  // narrowed by the umask, as for any new file
  struct stat st {};
  const bool existed = ::stat(path.c_str(), &st) == 0;
  if (existed) mode = st.st_mode & 07777;

  const std::string tmp = temporarySibling(path);
  // O_EXCL makes a clash of names fail here instead of truncating somebody's file.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return std::unexpected(fmt::format("cannot write {}: {}", path.string(), std::strerror(errno)));
  const bool written = writeAll(fd, content);
  // Saved now, since fchmod() and close() can overwrite errno.
  const int writeErrno = errno;
  // The umask may have narrowed the mode given to open(); an overwrite keeps the old bits.
  if (existed) ::fchmod(fd, mode);
  // close() stands first so that the descriptor is released even when the write failed.
  if (::close(fd) != 0 || !written) {
    ::unlink(tmp.c_str());
    return std::unexpected(fmt::format("cannot write {}: {}", path.string(), std::strerror(writeErrno)));
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    return std::unexpected(fmt::format("cannot write {}: {}", path.string(), std::strerror(err)));
  }
  return {};
}

double mtimeOf(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  // The integer division drops what is below a microsecond: 123456789 ns becomes 0.123456 s.
  return static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec / 1000) / 1e6;
}

// Half a microsecond absorbs rounding, yet times a full microsecond apart still differ.
bool sameMtime(double expected, double actual) { return std::fabs(expected - actual) < 5e-7; }

bool looksBinary(std::string_view content) {
  return content.substr(0, 8000).find('\0') != std::string_view::npos;
}

}  // namespace dev::files
