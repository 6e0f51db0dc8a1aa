// Running a child process with a time-out, feeding its standard input and capturing its output.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace dev::process {

struct Job {
  std::vector<std::string> argv;  // argv[0] is looked up on PATH when it holds no "/"
  std::filesystem::path workdir;
  std::string input;  // written to the child's standard input, which is then closed
  std::chrono::milliseconds timeout{30000};
  size_t outputLimit = 1 << 20;  // bytes kept of each of stdout and stderr; the rest is read and dropped
};

struct Result {
  std::string out;
  std::string err;
  int exitCode = 0;  // 128 + signal number when a signal ended the child
  bool timedOut = false;
  bool outTruncated = false;
  bool errTruncated = false;
};

// Runs `job` in a process group of its own, under a keeper process that adopts every
// orphan of the run. When the time-out expires the whole group is killed (SIGKILL) and
// `timedOut` is set; once the child has ended, every process it left below it is
// killed too, in its group or not (setsid, double fork), so nothing outlives the
// request. Fails only when the program cannot be found or started.
std::expected<Result, std::string> run(const Job& job);

// The full path of `program` on PATH, or empty when it is not there.
std::string findProgram(const std::string& program);

}  // namespace dev::process
