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

#include "base/atomic_file.h"
#include "config/config.h"
#include "text/strings.h"

namespace vx::config {

namespace fs = std::filesystem;

namespace {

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

}  // namespace

Status SaveApptokenCredentials(const std::string& apptoken, const std::string& appEnv) {
  auto path = CredentialsFile();
  if (!path) return std::unexpected(path.error());
  const fs::path file(*path);
  if (auto made = createPrivateFolder(file.parent_path()); !made) return made;

  std::string content = "apptoken=" + text::trim(apptoken) + "\n";
  if (std::string env = text::toLower(text::trim(appEnv)); !env.empty()) content += "app_env=" + env + "\n";

  // Owner-only even when the file it replaces was readable by others.
  return replaceFileAtomically(file.string(), content, 0600);
}

Status SaveNuvoToken(const std::string& token, const std::string& appEnv) {
  return SaveApptokenCredentials(token, appEnv);
}

}  // namespace vx::config
