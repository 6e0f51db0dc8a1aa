// Starting the installed updater script in the background.
#include <cerrno>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/process.h"
#include "client/client.h"
#include "config/config.h"

namespace vx::client {

namespace {

// Runs in the grandchild: nothing of vx may run here, only exec or _exit.
[[noreturn]] void execDetached(const std::string& node, const std::string& script) {
  int devnull = ::open("/dev/null", O_RDWR);
  if (devnull >= 0) {
    ::dup2(devnull, STDIN_FILENO);
    ::dup2(devnull, STDOUT_FILENO);
    ::dup2(devnull, STDERR_FILENO);
    if (devnull > STDERR_FILENO) ::close(devnull);
  }
  const char* argv[] = {node.c_str(), script.c_str(), "--quiet", "--trigger=api-header", nullptr};
  ::execv(node.c_str(), const_cast<char* const*>(argv));
  ::_exit(127);
}

}  // namespace

void maybeSpawnUpdater(const std::string& refresh) {
  if (refresh != "1") return;
  auto home = config::HomeDir();
  if (!home) return;
  const std::string script =
      (std::filesystem::path(*home) / ".agents" / "skills" / "vx" / "scripts" / "vx-updater.mjs").string();
  struct stat st {};
  if (::stat(script.c_str(), &st) != 0) return;
  auto node = lookPath("node");
  if (!node) return;

  // Fork twice: the middle child starts a new session and exits at once, so the updater is
  // adopted by init, never becomes our zombie, and outlives us.
  pid_t child = ::fork();
  if (child < 0) return;
  if (child == 0) {
    ::setsid();
    pid_t grandchild = ::fork();
    if (grandchild == 0) execDetached(*node, script);
    ::_exit(0);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace vx::client
