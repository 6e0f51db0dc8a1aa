// Running commands and code in a space.
#include "tools/exec.h"

#include <chrono>
#include <map>

#include <fmt/format.h>

#include "api/fields.h"
#include "files/paths.h"
#include "process/process.h"

namespace dev::tools {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Runs a shell command or a piece of source code for a space and turns the finished process into a
// JSON answer. Both entry points read the body through one Fields object, let the checks record
// failures on it, and test f.error() once before any process is started. Each then fills a
// process::Job with its argv and folder, code also with standard input, and hands it to
// runAndAnswer, which sets the limits, runs the job and builds the reply.
constexpr int64_t kMaxTimeout = 3600;
// 1 << 20 is 1,048,576 bytes; a cut of stdout and a cut of stderr are reported separately.
constexpr size_t kOutputLimit = 1 << 20;

// The fields every run shares; the first failure of `f` is reported by the caller.
struct RunLimits {
  std::chrono::seconds timeout{30};
  std::string intent;
};

// Failures are only recorded on `f`, and limits come back even when a value is out of range, so a
// caller must test f.error() before using them.
RunLimits readLimits(api::Fields& f) {
  RunLimits limits;
  const int64_t timeout = f.integer("timeout", 30);
  limits.intent = f.text("exec_intent");
  if (timeout < 1 || timeout > kMaxTimeout)
    f.fail(fmt::format("timeout must be between 1 and {} seconds", kMaxTimeout));
  // An empty intent matches none of the three words, so it is refused too.
  if (limits.intent != "read" && limits.intent != "write" && limits.intent != "delete") {
    f.fail("exec_intent must be read, write or delete");
  }
  limits.timeout = std::chrono::seconds(timeout);
  return limits;
}

// Only an error from process::run gives a failure result. A command that exits with 3 still
// answers success, with 3 in exit_code.
json runAndAnswer(process::Job job, const RunLimits& limits, const std::string& workdirShown) {
  job.timeout = limits.timeout;
  job.outputLimit = kOutputLimit;
  const auto start = std::chrono::steady_clock::now();
  auto run = process::run(job);
  if (!run)
    return api::failureResult({api::kInternal, fmt::format("cannot run {}: {}", job.argv[0], run.error())});
  const auto elapsed = std::chrono::steady_clock::now() - start;

  json r = api::successResult();
  r["stdout"] = run->out;
  r["stderr"] = run->err;
  r["exit_code"] = run->exitCode;
  r["timed_out"] = run->timedOut;
  r["duration_ms"] = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  r["workdir"] = workdirShown;
  r["exec_intent"] = limits.intent;
  // One run can both time out and overflow its output, so the notes are gathered first and joined
  // into the single warning field, which is left out when there are none.
  std::vector<std::string> warnings;
  if (run->timedOut) {
    warnings.push_back(
        fmt::format("timed out after {} s; the process group was killed", limits.timeout.count()));
  }
  if (run->outTruncated) warnings.push_back(fmt::format("stdout cut to its first {} bytes", kOutputLimit));
  if (run->errTruncated) warnings.push_back(fmt::format("stderr cut to its first {} bytes", kOutputLimit));
  if (!warnings.empty()) r["warning"] = fmt::format("{}", fmt::join(warnings, "; "));
  return r;
}

// The interpreter for `language` with the arguments that make it read its program from standard input.
std::optional<std::vector<std::string>> interpreterFor(const std::string& language) {
  // Keys are matched exactly, so "Python" with a capital is not found.
  static const std::map<std::string, std::vector<std::string>> kInterpreters = {
      {"python", {"python3", "-"}}, {"python3", {"python3", "-"}}, {"py", {"python3", "-"}},
      {"js", {"node", "-"}},        {"javascript", {"node", "-"}}, {"node", {"node", "-"}},
      {"bash", {"bash", "-s"}},     {"sh", {"/bin/sh", "-s"}},
  };
  auto it = kInterpreters.find(language);
  if (it == kInterpreters.end()) return std::nullopt;
  return it->second;
}

}  // namespace

json executeCommand(const spaces::Space& space, const json& body) {
  api::Fields f(body);
  const std::string command = f.text("command");
  const std::string workdir = f.text("workdir", ".");
  const RunLimits limits = readLimits(f);
  if (command.empty()) f.fail("command is required");
  if (f.error()) return api::failureResult(*f.error());

  // An empty workdir counts as the space root, the same as leaving it out.
  auto dir = files::resolveInside(space.root, workdir.empty() ? "." : workdir);
  if (!dir) return api::failureResult(dir.error());
  std::error_code ec;
  // With the error_code overload a failed lookup gives false instead of throwing, so a missing
  // path and a plain file both end here.
  if (!fs::is_directory(*dir, ec)) {
    return api::failureResult(
        {api::kNotFound, fmt::format("workdir {} is not a folder of the space", workdir)});
  }
  process::Job job;
  job.argv = {"/bin/sh", "-c", command};
  job.workdir = *dir;
  return runAndAnswer(std::move(job), limits, files::relativeSlash(space.root, *dir));
}

json executeCode(const spaces::Space& space, const json& body) {
  api::Fields f(body);
  const std::string code = f.text("code");
  const std::string language = f.text("language");
  const RunLimits limits = readLimits(f);
  // Presence is tested, not emptiness: an empty program is accepted, unlike an empty command.
  if (!f.has("code")) f.fail("code is required");
  auto interpreter = interpreterFor(language);
  if (!interpreter) f.fail(fmt::format("language must be python, js or bash, not \"{}\"", language));
  if (f.error()) return api::failureResult(*f.error());

  // A null interpreter has already set f.error() and returned above, so the dereference always has
  // a value. Looking the program up first lets the caller see "unsupported" instead of an internal
  // error.
  if (process::findProgram((*interpreter)[0]).empty()) {
    return api::failureResult(
        {api::kUnsupported, fmt::format("{} is not installed on this server", (*interpreter)[0])});
  }
  process::Job job;
  job.argv = *interpreter;
  job.workdir = space.root;
  job.input = code;
  return runAndAnswer(std::move(job), limits, ".");
}

}  // namespace dev::tools
