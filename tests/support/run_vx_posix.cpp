// Child-process runner for end-to-end tests, on POSIX systems.
#include "run_vx.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <map>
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

// The child's environment, as NAME=value words: a clean base with `home` as both homes, what the
// sanitizers and wine need from this process's, what the Windows vx under test needs, and
// `options.env` over all of it.
std::vector<std::string> childEnvironment(const fs::path& home, const RunOptions& options, bool onWine) {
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
  std::vector<std::string> words;
  for (const auto& [k, v] : env) words.push_back(k + "=" + v);
  return words;
}

// A started child and the ends of its pipes that this process keeps.
struct Child {
  pid_t pid;
  int in, out, err;
};

// `words` as execve takes them: pointers into the strings, ending with a null pointer.
std::vector<char*> execWords(std::vector<std::string>& words) {
  std::vector<char*> out;
  for (std::string& w : words) out.push_back(w.data());
  out.push_back(nullptr);
  return out;
}

// Starts `command` (the program, then its argv[0] and leading words) with `args` after it, in
// `env`, with its standard streams on pipes (standard input on /dev/null when there is no text
// for it) and in `cwd` when one is given.
Child startChild(const std::vector<std::string>& command, const std::vector<std::string>& args,
                 std::vector<std::string> env, const RunOptions& options) {
  std::vector<std::string> argvWords(command.begin() + 1, command.end());
  argvWords.insert(argvWords.end(), args.begin(), args.end());
  // Built before fork: the child of a threaded program only calls what is safe there.
  const std::vector<char*> argv = execWords(argvWords);
  const std::vector<char*> envp = execWords(env);
  int outPipe[2], errPipe[2], inPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) || ::pipe2(errPipe, O_CLOEXEC) || ::pipe2(inPipe, O_CLOEXEC)) {
    throw std::runtime_error("pipe failed");
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(options.stdinText ? inPipe[0] : ::open("/dev/null", O_RDONLY), 0);
    ::dup2(outPipe[1], 1);
    ::dup2(errPipe[1], 2);
    if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) ::_exit(126);
    ::execve(command[0].c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  ::close(inPipe[0]);
  return {pid, inPipe[1], outPipe[0], errPipe[0]};
}

// Reads `out` and `err` into `result` until both are closed.
void readUntilClosed(int out, int err, RunResult& result) {
  pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
  int open = 2;
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) break;
    for (auto& p : fds) {
      if (p.fd < 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
      std::string& sink = p.fd == out ? result.out : result.err;
      size_t before = sink.size();
      drain(p.fd, sink);
      if (sink.size() == before) {
        ::close(p.fd);
        p.fd = -1;
        --open;
      }
    }
  }
}

// Writes `stdinText` to the child on a thread of its own, so that a child writing much before it
// reads cannot block it; collects what the child writes and its exit status into `result`.
void collectOutput(const Child& child, std::string stdinText, RunResult& result) {
  std::thread feeder([fd = child.in, text = std::move(stdinText)] {
    std::string_view rest = text;
    while (!rest.empty()) {
      ssize_t n = ::write(fd, rest.data(), rest.size());
      if (n <= 0) break;
      rest.remove_prefix(static_cast<size_t>(n));
    }
    ::close(fd);
  });
  readUntilClosed(child.out, child.err, result);
  feeder.join();
  int status = 0;
  ::waitpid(child.pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

RunResult runProgram(const fs::path& home, const std::vector<std::string>& args, const RunOptions& options) {
  // A child that exits without reading its standard input must not take the test program down.
  std::signal(SIGPIPE, SIG_IGN);
  const std::string binary = options.binary.empty() ? std::string(VX_BINARY) : options.binary;
  const std::string argv0 = options.argv0.empty() ? binary : options.argv0;
  const bool onWine = options.binary.empty() && windowsVxUnderTest();
  const Child child =
      startChild(startCommand(binary, argv0, onWine), args, childEnvironment(home, options, onWine), options);
  RunResult result;
  result.args = args;
  collectOutput(child, options.stdinText.value_or(""), result);
  return result;
}

}  // namespace vx::test
