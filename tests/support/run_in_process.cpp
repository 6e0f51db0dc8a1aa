// In-process runner: the command shell with string streams and a scoped environment.
#include "run_in_process.h"

#include <csignal>
#include <cstdlib>
#include <sstream>

#ifdef _WIN32
#include "base/win32.h"
#endif

#include "base/exit.h"
#include "base/writer.h"
#include "cmd/root.h"
#include "scoped_env.h"

#ifndef _WIN32
extern char** environ;
#endif

namespace vx::test {

namespace fs = std::filesystem;

namespace {

// Replaces the whole environment for one run and puts the old one back, as a child process
// would start from a clean slate.
class EnvironmentSwap {
 public:
  explicit EnvironmentSwap(const std::map<std::string, std::string>& vars) : saved_(entries()) {
    clear();
    for (const auto& [name, value] : vars) setVariable(name, value);
  }
  ~EnvironmentSwap() {
    clear();
    for (const std::string& entry : saved_) {
      size_t eq = entry.find('=', 1);
      setVariable(entry.substr(0, eq), entry.substr(eq + 1));
    }
  }
  EnvironmentSwap(const EnvironmentSwap&) = delete;
  EnvironmentSwap& operator=(const EnvironmentSwap&) = delete;

 private:
#ifdef _WIN32
  // The wide environment, where vx reads; entries such as "=C:=C:\\" keep the drives' folders
  // and are left alone.
  static std::vector<std::string> entries() {
    ::_wgetenv(L"PATH");  // makes the C runtime build its wide copy when main is narrow
    std::vector<std::string> all;
    for (wchar_t** e = _wenviron; e && *e; ++e) {
      if (**e != L'=') all.push_back(win32::fromUtf16(*e));
    }
    return all;
  }
  static void clear() {
    for (const std::string& entry : entries()) setVariable(entry.substr(0, entry.find('=')), std::nullopt);
  }
#else
  static std::vector<std::string> entries() {
    std::vector<std::string> all;
    for (char** e = environ; *e; ++e) all.emplace_back(*e);
    return all;
  }
  static void clear() { ::clearenv(); }
#endif

  std::vector<std::string> saved_;
};

}  // namespace

RunResult runInProcess(const fs::path& home, const std::vector<std::string>& args,
                       const RunOptions& options) {
#ifndef _WIN32
  // The Windows vx under test is a program of its own: every command test starts it.
  if (windowsVxUnderTest()) return runProgram(home, args, options);
#endif
  std::map<std::string, std::string> env = {
      {"PATH", "/usr/local/bin:/usr/bin:/bin"}, {"HOME", home.string()}, {"USERPROFILE", home.string()}};
  for (const auto& [k, v] : options.env) env[k] = v;
  EnvironmentSwap swap(env);
#ifdef SIGPIPE
  // As main does, so a closed pipe is an error to handle, not the end of the test program.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  WorkingFolder folder(options.cwd);

  std::vector<std::string> argv{options.argv0.empty() ? "vx" : options.argv0};
  argv.insert(argv.end(), args.begin(), args.end());
  std::istringstream in(options.stdinText.value_or(""));
  StringWriter out, err;
  Streams io{out, err, in, false};
  RunResult result;
  result.args = args;
  try {
    cmd::Execute(argv, io);
    result.status = 0;
  } catch (const ExitRequest& request) {
    // The platform keeps the low eight bits of an exit status.
    result.status = request.status & 0xff;
  }
  result.out = out.text();
  result.err = err.text();
  return result;
}

}  // namespace vx::test
