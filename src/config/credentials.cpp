// The credentials writer.
#include "config/credentials.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "config/config.h"
#include "text/strings.h"

namespace vx::config {

namespace fs = std::filesystem;

namespace {

// Symbolic links followed before giving up, as the kernel does.
constexpr int kMaxLinkHops = 40;

Error osError(std::string_view op, const std::string& path, int err) {
  return Error{fmt::format("{} {}: {}", op, path, std::strerror(err))};
}

// Creates `dir` and its missing parents. Only folders made here are set to 0700: a folder that
// already existed keeps the permissions its owner gave it.
Status createPrivateFolder(const fs::path& dir) {
  std::vector<fs::path> missing;
  for (fs::path p = dir; !p.empty(); p = p.parent_path()) {
    struct stat st;
    if (::stat(p.c_str(), &st) == 0) break;
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0700) != 0) {
      struct stat st;
      // Made by someone else in the meantime: theirs, not ours to change.
      if (errno == EEXIST && ::stat(it->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
      return std::unexpected(osError("mkdir", it->string(), errno));
    }
    // The umask may have taken owner bits away.
    if (::chmod(it->c_str(), 0700) != 0) return std::unexpected(osError("chmod", it->string(), errno));
  }
  return {};
}

// The file that `path` finally names: itself, or the end of its chain of links. Replacing that
// file instead of the link keeps a credentials file that the user keeps elsewhere on purpose.
Result<fs::path> finalTarget(const fs::path& path) {
  fs::path p = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    std::error_code ec;
    fs::path next = fs::read_symlink(p, ec);
    if (ec) return std::unexpected(osError("readlink", p.string(), ec.value()));
    p = next.is_absolute() ? next : p.parent_path() / next;
  }
  return std::unexpected(osError("open", path.string(), ELOOP));
}

// 0, or the errno of the write that failed.
int writeAll(int fd, std::string_view content) {
  while (!content.empty()) {
    ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    content.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

// Writes `content` to a new owner-only file beside `target` and renames it over `target`, so a
// crash or a full disk never leaves a truncated credentials file, and the result is 0600 even
// when the file it replaces was readable by others.
Status replaceFile(const fs::path& target, std::string_view content) {
  fs::path dir = target.parent_path();
  std::string temp = (dir / ("." + target.filename().string() + ".tmp-XXXXXX")).string();
  // mkostemp creates the file exclusively with mode 0600.
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return std::unexpected(osError("open", temp, errno));

  auto abandon = [&](std::string_view op, int err) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    return std::unexpected(osError(op, temp, err));
  };
  if (int err = writeAll(fd, content); err != 0) return abandon("write", err);
  if (::fchmod(fd, 0600) != 0) return abandon("chmod", errno);
  if (::fsync(fd) != 0) return abandon("sync", errno);
  int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return abandon("close", errno);
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    return fail(fmt::format("rename {} {}: {}", temp, target.string(), std::strerror(err)));
  }
  // Make the rename itself durable. The new file is already in place, so a failure here is
  // not worth reporting as a failed save.
  if (int dirFd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return {};
}

}  // namespace

Status SaveApptokenCredentials(const std::string& apptoken, const std::string& appEnv) {
  auto path = CredentialsFile();
  if (!path) return std::unexpected(path.error());
  const fs::path file(*path);
  if (auto made = createPrivateFolder(file.parent_path()); !made) return made;

  std::string content = "apptoken=" + text::trim(apptoken) + "\n";
  if (std::string env = text::toLower(text::trim(appEnv)); !env.empty()) content += "app_env=" + env + "\n";

  auto target = finalTarget(file);
  if (!target) return std::unexpected(target.error());
  return replaceFile(*target, content);
}

Status SaveNuvoToken(const std::string& token, const std::string& appEnv) {
  return SaveApptokenCredentials(token, appEnv);
}

}  // namespace vx::config
