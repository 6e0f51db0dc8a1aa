// Finding, starting and waiting for other programs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "base/error.h"

namespace vx {

// The first executable file named `name` in the folders of PATH; a name holding "/" is
// checked as it is. nullopt when there is none.
std::optional<std::string> lookPath(const std::string& name);

// This process's environment, one "NAME=value" entry per variable.
std::vector<std::string> processEnvironment();

// Where a child's standard error goes.
enum class ChildStderr { Inherit, Null };

// Starts `program` with `argv` (its first entry the name the child sees) and `env`
// ("NAME=value"; for a name given twice the last entry wins). Standard input reads the null
// device; standard output goes to `stdoutFd` when given, else it is ours. SIGPIPE is back at its
// default in the child. Fails with "fork/exec <program>: <cause>"; nothing was started then.
Result<pid_t> spawn(const std::string& program, const std::vector<std::string>& argv,
                    const std::vector<std::string>& env, std::optional<int> stdoutFd = std::nullopt,
                    ChildStderr stderrTo = ChildStderr::Inherit);

// Waits for the child `pid` to end. Fails with "exit status <n>" or "signal: <name>" when it did
// not exit with 0, or "wait <pid>: <cause>" when waiting itself failed.
Status waitForExit(pid_t pid);

// Runs `program` with `args` in our environment, its error output dropped, and returns what it
// wrote on standard output. Fails as spawn and waitForExit do, or "pipe <program>: <cause>".
Result<std::string> captureOutput(const std::string& program, const std::vector<std::string>& args);

// Starts `program` with `args` in our environment, detached: in a session of its own, adopted by
// init (never our zombie), its standard streams on the null device, outliving us. Nothing is
// reported: a program that cannot be started is simply not running.
void spawnDetached(const std::string& program, const std::vector<std::string>& args);

}  // namespace vx
