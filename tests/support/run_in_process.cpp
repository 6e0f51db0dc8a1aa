// In-process runner: the command shell with string streams and a scoped environment.
#include "run_in_process.h"

#include <csignal>
#include <cstdlib>
#include <sstream>

#include <unistd.h>

#include "base/exit.h"
#include "base/writer.h"
#include "cmd/root.h"

extern char** environ;

namespace vx::test {

namespace fs = std::filesystem;

namespace {

// Replaces the whole environment for one run and puts the old one back, as a child process
// would start from a clean slate.
class EnvironmentSwap {
 public:
  explicit EnvironmentSwap(const std::map<std::string, std::string>& vars) {
    for (char** e = environ; *e; ++e) saved_.emplace_back(*e);
    ::clearenv();
    for (const auto& [name, value] : vars) ::setenv(name.c_str(), value.c_str(), 1);
  }
  ~EnvironmentSwap() {
    ::clearenv();
    for (const std::string& entry : saved_) {
      size_t eq = entry.find('=');
      ::setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
    }
  }
  EnvironmentSwap(const EnvironmentSwap&) = delete;
  EnvironmentSwap& operator=(const EnvironmentSwap&) = delete;

 private:
  std::vector<std::string> saved_;
};

class WorkingFolder {
 public:
  explicit WorkingFolder(const fs::path& to) : old_(fs::current_path()) {
    if (!to.empty()) fs::current_path(to);
  }
  ~WorkingFolder() { fs::current_path(old_); }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  fs::path old_;
};

}  // namespace

RunResult runInProcess(const fs::path& home, const std::vector<std::string>& args,
                       const RunOptions& options) {
  std::map<std::string, std::string> env = {
      {"PATH", "/usr/local/bin:/usr/bin:/bin"}, {"HOME", home.string()}, {"USERPROFILE", home.string()}};
  for (const auto& [k, v] : options.env) env[k] = v;
  EnvironmentSwap swap(env);
  // As main does, so a closed pipe is an error to handle, not the end of the test program.
  std::signal(SIGPIPE, SIG_IGN);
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
