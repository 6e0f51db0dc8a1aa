// Child processes with time-outs.
#include "process/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

#include <fmt/format.h>

extern char** environ;

namespace dev::process {

namespace {

using Clock = std::chrono::steady_clock;

// How long the pipes may stay open after the child has ended: a background job it
// left behind would otherwise hold the request until the time-out.
constexpr std::chrono::milliseconds kDrainGrace{200};

class Pipe {
 public:
  Pipe() {
    if (::pipe2(fds_, O_CLOEXEC) != 0) fds_[0] = fds_[1] = -1;
  }
  ~Pipe() {
    closeRead();
    closeWrite();
  }
  bool ok() const { return fds_[0] >= 0; }
  int read() const { return fds_[0]; }
  int write() const { return fds_[1]; }
  void closeRead() { closeFd(fds_[0]); }
  void closeWrite() { closeFd(fds_[1]); }

 private:
  static void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  int fds_[2];
};

// Writing to a child that has already closed its input must fail with EPIPE, not end the server.
void ignoreSigpipe() {
  static std::once_flag once;
  std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

// Only async-signal-safe calls here: the server has other threads, and after fork
// the child may not touch locks they could be holding.
[[noreturn]] void execChild(const std::string& program, char* const argv[], const char* workdir, Pipe& in,
                            Pipe& out, Pipe& err) {
  ::setpgid(0, 0);
  // Ignored signals and the blocked mask would both survive exec.
  ::signal(SIGPIPE, SIG_DFL);
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::dup2(in.read(), STDIN_FILENO);
  ::dup2(out.write(), STDOUT_FILENO);
  ::dup2(err.write(), STDERR_FILENO);
  ::close_range(3, ~0U, 0);  // the listening socket and other requests' files stay with the server
  if (::chdir(workdir) != 0) ::_exit(126);
  ::execve(program.c_str(), argv, environ);
  ::_exit(127);
}

// Kills every process left below the calling one, which must be a subreaper, so that
// descendants that left the group or the session (setsid, double fork) end too and
// are reaped here. Async-signal-safe, like everything run between fork and exit.
void killDescendants() {
  char list[4096];
  for (;;) {
    const int fd = ::open("/proc/thread-self/children", O_RDONLY | O_CLOEXEC);
    const ssize_t n = fd < 0 ? -1 : ::read(fd, list, sizeof list - 1);
    if (fd >= 0) ::close(fd);
    bool killed = false;
    pid_t pid = 0;
    for (ssize_t k = 0; k < n; ++k) {
      if (list[k] >= '0' && list[k] <= '9') {
        pid = pid * 10 + (list[k] - '0');
      } else if (pid > 0) {
        ::kill(pid, SIGKILL);
        killed = true;
        pid = 0;
      }
    }
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    if (!killed && (::waitpid(-1, nullptr, WNOHANG) < 0 || fd < 0)) return;  // no children left
    const timespec pause{0, 1000000};
    ::nanosleep(&pause, nullptr);
  }
}

// The keeper of one run: a subreaper that starts the child in a group of its own,
// sends the server the child's pid and then its wait status on `report`, and once
// `release` closes kills whatever the child left below it. Orphans of the run come to
// the keeper rather than to init, so none escapes.
[[noreturn]] void keepChild(const std::string& program, char* const argv[], const char* workdir, Pipe& in,
                            Pipe& out, Pipe& err, Pipe& report, Pipe& release) {
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  const pid_t child = ::fork();
  if (child == 0) execChild(program, argv, workdir, in, out, err);
  if (child > 0) ::setpgid(child, child);  // the group exists before the server can kill it
  // Held here, the pipes of this run or of others would never report their end.
  const int keepLow = std::min(report.write(), release.read());
  const int keepHigh = std::max(report.write(), release.read());
  ::close_range(3, keepLow - 1, 0);
  ::close_range(keepLow + 1, keepHigh - 1, 0);
  ::close_range(keepHigh + 1, ~0U, 0);
  int status = 127 << 8;
  (void)!::write(report.write(), &child, sizeof child);
  while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  (void)!::write(report.write(), &status, sizeof status);
  char byte;
  while (::read(release.read(), &byte, 1) < 0 && errno == EINTR) {
  }
  killDescendants();
  ::_exit(0);
}

int exitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Reads one value the keeper sends; false when it sent none.
template <typename T>
bool readFrom(Pipe& pipe, T& value) {
  ssize_t n;
  while ((n = ::read(pipe.read(), &value, sizeof value)) < 0 && errno == EINTR) {
  }
  return n == static_cast<ssize_t>(sizeof value);
}

void keep(std::string& into, bool& truncated, const char* data, size_t n, size_t limit) {
  size_t room = into.size() < limit ? limit - into.size() : 0;
  into.append(data, std::min(room, n));
  if (n > room) truncated = true;
}

// Reads from the child and feeds its input until the child has ended (its wait status
// arrives on `report`) and both output pipes are closed, the time-out expires, or the
// grace period after its end is over.
// Answers whether the child's status arrived.
bool pump(const Job& job, Pipe& in, Pipe& out, Pipe& err, Pipe& report, Result& result, int& status) {
  const Clock::time_point deadline = Clock::now() + job.timeout;
  std::optional<Clock::time_point> endedAt;
  size_t written = 0;
  if (job.input.empty()) in.closeWrite();
  bool outOpen = true, errOpen = true;
  char buffer[65536];
  while (outOpen || errOpen || !endedAt) {
    const Clock::time_point now = Clock::now();
    if (now >= deadline) {
      result.timedOut = true;
      break;
    }
    if (endedAt && now - *endedAt > kDrainGrace) break;
    pollfd fds[4] = {{outOpen ? out.read() : -1, POLLIN, 0},
                     {errOpen ? err.read() : -1, POLLIN, 0},
                     {in.write(), POLLOUT, 0},
                     {endedAt ? -1 : report.read(), POLLIN, 0}};
    ::poll(fds, 4, 50);
    for (int k = 0; k < 2; ++k) {
      if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = ::read(fds[k].fd, buffer, sizeof buffer);
      if (n > 0) {
        if (k == 0) keep(result.out, result.outTruncated, buffer, static_cast<size_t>(n), job.outputLimit);
        if (k == 1) keep(result.err, result.errTruncated, buffer, static_cast<size_t>(n), job.outputLimit);
      } else if (n == 0 || errno != EINTR) {
        (k == 0 ? outOpen : errOpen) = false;
      }
    }
    if (fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) {
      ssize_t n = ::write(in.write(), job.input.data() + written, job.input.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == job.input.size()) in.closeWrite();
    }
    if ((fds[3].revents & (POLLIN | POLLHUP)) && readFrom(report, status)) endedAt = Clock::now();
  }
  return endedAt.has_value();
}

}  // namespace

std::string findProgram(const std::string& program) {
  if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0 ? program : "";
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (!dirs.empty()) {
    size_t colon = dirs.find(':');
    std::string dir(dirs.substr(0, colon));
    dirs = colon == std::string_view::npos ? "" : dirs.substr(colon + 1);
    std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

std::expected<Result, std::string> run(const Job& job) {
  ignoreSigpipe();
  if (job.argv.empty()) return std::unexpected("no program to run");
  const std::string program = findProgram(job.argv[0]);
  if (program.empty()) return std::unexpected(fmt::format("{} was not found on PATH", job.argv[0]));

  std::vector<char*> argv;
  for (const std::string& a : job.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const std::string workdir = job.workdir.string();

  Pipe in, out, err, report, release;
  if (!in.ok() || !out.ok() || !err.ok() || !report.ok() || !release.ok())
    return std::unexpected(fmt::format("pipe: {}", std::strerror(errno)));
  ::fcntl(in.write(), F_SETFL, O_NONBLOCK);

  const pid_t keeper = ::fork();
  if (keeper < 0) return std::unexpected(fmt::format("fork: {}", std::strerror(errno)));
  if (keeper == 0) keepChild(program, argv.data(), workdir.c_str(), in, out, err, report, release);
  in.closeRead();
  out.closeWrite();
  err.closeWrite();
  report.closeWrite();
  release.closeRead();

  Result result;
  pid_t child = -1;
  int status = 127 << 8;
  if (readFrom(report, child) && child > 0 && !pump(job, in, out, err, report, result, status)) {
    // Not reaped yet, so the group id is still the child's own.
    ::kill(-child, SIGKILL);
    readFrom(report, status);
  }
  release.closeWrite();
  while (::waitpid(keeper, nullptr, 0) < 0 && errno == EINTR) {
  }
  result.exitCode = result.timedOut ? 124 : exitCodeOf(status);
  return result;
}

}  // namespace dev::process
