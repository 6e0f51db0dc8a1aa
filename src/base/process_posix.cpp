// Search-path lookup and child processes on POSIX systems.
#include "base/process.h"

#include <cctype>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include "base/env.h"
#include "base/process_env.h"

extern char** environ;

namespace vx {

namespace {

bool isExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string variableName(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// How a finished child ended, worded as "exit status 2" or "signal: killed".
std::string exitText(int status) {
  if (WIFEXITED(status)) return fmt::format("exit status {}", WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    std::string name = ::strsignal(WTERMSIG(status));
    if (!name.empty()) name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    return "signal: " + name;
  }
  return fmt::format("wait status {}", status);
}

// The argument vector execv and posix_spawn take; it points into `args`.
std::vector<char*> cArgs(const std::vector<std::string>& args) {
  std::vector<char*> out;
  for (const std::string& a : args) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

// Runs in the grandchild of spawnDetached: nothing of vx may run here, only exec or _exit.
[[noreturn]] void execDetached(const std::string& program, char* const* argv) {
  int devnull = ::open("/dev/null", O_RDWR);
  if (devnull >= 0) {
    ::dup2(devnull, STDIN_FILENO);
    ::dup2(devnull, STDOUT_FILENO);
    ::dup2(devnull, STDERR_FILENO);
    if (devnull > STDERR_FILENO) ::close(devnull);
  }
  ::execv(program.c_str(), argv);
  ::_exit(127);
}

}  // namespace

std::optional<std::string> lookPath(const std::string& name) {
  if (name.find('/') != std::string::npos) {
    return isExecutableFile(name) ? std::optional(name) : std::nullopt;
  }
  const std::string path = getEnv("PATH");
  size_t start = 0;
  for (;;) {
    size_t end = path.find(':', start);
    std::string dir = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // An empty element means the current folder, as the shell has it.
    std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
    if (isExecutableFile(candidate)) return candidate;
    if (end == std::string::npos) return std::nullopt;
    start = end + 1;
  }
}

std::vector<std::string> processEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
  return env;
}

Result<ChildProcess> spawn(const std::string& program, const std::vector<std::string>& argv,
                           const std::vector<std::string>& env, std::optional<int> stdoutFd,
                           ChildStderr stderrTo) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (stdoutFd) posix_spawn_file_actions_adddup2(&actions, *stdoutFd, STDOUT_FILENO);
  if (stderrTo == ChildStderr::Null) {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }

  std::vector<char*> args = cArgs(argv);
  std::vector<std::string> envCopy = withoutDuplicateNames(env, variableName);
  std::vector<char*> envp = cArgs(envCopy);

  // vx ignores SIGPIPE for itself; the child gets the default back, as after a shell starts it.
  posix_spawnattr_t attrs;
  posix_spawnattr_init(&attrs);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attrs, &defaults);
  posix_spawnattr_setflags(&attrs, POSIX_SPAWN_SETSIGDEF);

  pid_t pid = 0;
  int err = ::posix_spawn(&pid, program.c_str(), &actions, &attrs, args.data(), envp.data());
  posix_spawnattr_destroy(&attrs);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) return std::unexpected(osError("fork/exec", program, err));
  return pid;
}

Status waitForExit(ChildProcess pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(osError("wait", std::to_string(pid), errno));
  }
  if (status != 0) return fail(exitText(status));
  return {};
}

namespace {

// A pipe whose ends no child inherits. Without pipe2 the ends are marked after they are made:
// racy only against another thread's spawn, and vx spawns from one thread.
bool closeOnExecPipe(int fds[2]) {
#ifdef HAVE_PIPE2
  return ::pipe2(fds, O_CLOEXEC) == 0;
#else
  if (::pipe(fds) != 0) return false;
  for (int i = 0; i < 2; ++i) ::fcntl(fds[i], F_SETFD, FD_CLOEXEC);
  return true;
#endif
}

}  // namespace

Result<std::string> captureOutput(const std::string& program, const std::vector<std::string>& args) {
  int fds[2];
  if (!closeOnExecPipe(fds)) return std::unexpected(osError("pipe", program, errno));
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  auto pid = spawn(program, argv, processEnvironment(), fds[1], ChildStderr::Null);
  ::close(fds[1]);
  if (!pid) {
    ::close(fds[0]);
    return std::unexpected(pid.error());
  }
  std::string out;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fds[0]);
  if (auto done = waitForExit(*pid); !done) return std::unexpected(done.error());
  return out;
}

void spawnDetached(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  // Built before the fork: the child may only exec or _exit.
  std::vector<char*> cargv = cArgs(argv);

  // Fork twice: the middle child starts a new session and exits at once, so the grandchild is
  // adopted by init, never becomes our zombie, and outlives us.
  pid_t child = ::fork();
  if (child < 0) return;
  if (child == 0) {
    ::setsid();
    pid_t grandchild = ::fork();
    if (grandchild == 0) execDetached(program, cargv.data());
    ::_exit(0);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace vx
