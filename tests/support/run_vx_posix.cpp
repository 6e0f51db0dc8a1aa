// Child-process runner for end-to-end tests, on POSIX systems.
#include "run_vx.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <random>
#include <ranges>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vx::test {

namespace fs = std::filesystem;

namespace {

void drain(int fd, std::string& into) {
  char buf[65536];
  ssize_t n = ::read(fd, buf, sizeof buf);
  if (n > 0) into.append(buf, static_cast<size_t>(n));
}

#ifdef VX_EMULATOR
// The machine an ELF program is built for; 0 for anything else, such as a script.
uint16_t elfMachine(const std::string& path) {
  unsigned char header[20] = {};
  std::ifstream in(path, std::ios::binary);
  in.read(reinterpret_cast<char*>(header), sizeof header);
  constexpr unsigned char kMagic[] = {0x7f, 'E', 'L', 'F'};
  if (!in || std::memcmp(header, kMagic, sizeof kMagic) != 0) return 0;
  uint16_t machine;
  std::memcpy(&machine, header + 18, sizeof machine);
  return machine;
}
#endif

// What execve gets to run `binary` as `argv0`: under an emulator, a program built as vx is (vx or
// a copy of it) is started through the emulator, which gives it `argv0`.
std::vector<std::string> commandLine(const std::string& binary, const std::string& argv0) {
#ifdef VX_EMULATOR
  static const uint16_t target = elfMachine(VX_BINARY);
  if (elfMachine(binary) == target) return {VX_EMULATOR, VX_EMULATOR, "-0", argv0, binary};
#endif
  return {binary, argv0};
}

// Windows programs start through the script that starts one again when wine did not start it,
// by the rule written there, which tells that from a real result.
const char* const kUnderWine = VX_SOURCE_DIR "/tests/cross/under_wine.sh";

// A Windows vx.exe under test in place of the built vx, started under wine through the launcher
// built beside it, which gives it the test's home (wine gives a Windows program the profile
// folder of its prefix whatever the environment says) and tells the script that vx.exe started.
std::vector<std::string> windowsCommandLine() {
  const fs::path vx = std::getenv("VX_TEST_WINDOWS_VX");
  return {kUnderWine, kUnderWine, "/usr/lib/wine/wine64", (vx.parent_path() / "vx-in-home.exe").string()};
}

// What starts the run: the Windows vx under test through its launcher, a Windows program that a
// test starts under wine itself through the script, anything else as commandLine() says.
std::vector<std::string> startCommand(const std::string& binary, const std::string& argv0, bool onWine) {
  if (onWine) return windowsCommandLine();
  const std::string name = fs::path(binary).filename().string();
  if (name == "wine64" || name == "wine") return {kUnderWine, kUnderWine, binary};
  return commandLine(binary, argv0);
}

}  // namespace

RunResult runProgram(const fs::path& home, const std::vector<std::string>& args, const RunOptions& options) {
  // A child that exits without reading its standard input must not take the test program down.
  std::signal(SIGPIPE, SIG_IGN);
  RunResult result;
  result.args = args;
  const std::string binary = options.binary.empty() ? std::string(VX_BINARY) : options.binary;
  const std::string argv0 = options.argv0.empty() ? binary : options.argv0;
  const bool onWine = options.binary.empty() && windowsVxUnderTest();
  std::vector<std::string> command = startCommand(binary, argv0, onWine);

  std::map<std::string, std::string> env = {
      {"PATH", "/usr/local/bin:/usr/bin:/bin"}, {"HOME", home.string()}, {"USERPROFILE", home.string()}};
  for (const char* keep :
       {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "WINEPREFIX", "WINEDEBUG", "WINEDLLOVERRIDES"}) {
    if (const char* v = std::getenv(keep)) env[keep] = v;
  }
  if (onWine) {
    env["VX_TEST_USERPROFILE"] = wineDosPath(home);
    // wine reads the arguments in the locale's encoding: without one, only ASCII survives.
    env["LANG"] = "C.UTF-8";
  }
  for (const auto& [k, v] : options.env) env[k] = v;
  std::vector<std::string> envStrings;
  for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);

  int outPipe[2], errPipe[2], inPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) || ::pipe2(errPipe, O_CLOEXEC) || ::pipe2(inPipe, O_CLOEXEC)) {
    throw std::runtime_error("pipe failed");
  }
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(inPipe[0], 0);
    ::dup2(outPipe[1], 1);
    ::dup2(errPipe[1], 2);
    if (!options.stdinText) {
      int devnull = ::open("/dev/null", O_RDONLY);
      ::dup2(devnull, 0);
    }
    if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) ::_exit(126);
    std::vector<char*> argv;
    for (auto& a : command | std::views::drop(1)) argv.push_back(a.data());
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    ::execve(command[0].c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  ::close(inPipe[0]);
  std::thread feeder([fd = inPipe[1], text = options.stdinText.value_or("")] {
    std::string_view rest = text;
    while (!rest.empty()) {
      ssize_t n = ::write(fd, rest.data(), rest.size());
      if (n <= 0) break;
      rest.remove_prefix(static_cast<size_t>(n));
    }
    ::close(fd);
  });
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  int open = 2;
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) break;
    for (auto& p : fds) {
      if (p.fd < 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
      std::string& sink = p.fd == outPipe[0] ? result.out : result.err;
      size_t before = sink.size();
      drain(p.fd, sink);
      if (sink.size() == before) {
        ::close(p.fd);
        p.fd = -1;
        --open;
      }
    }
  }
  feeder.join();
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace vx::test
