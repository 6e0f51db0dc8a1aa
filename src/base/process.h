// Finding, starting and waiting for other programs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "base/error.h"

namespace vx {

// The first executable file named `name` in the folders of PATH; a name holding "/" is
// checked as it is. nullopt when there is none. On Windows PATH is split on ";", a name holding
// "\" or "/" is checked as it is, the current folder is not searched unless PATH names it, and a
// name without one of the PATHEXT extensions (".COM;.EXE;.BAT;.CMD" when unset) is tried with
// each of them in turn: "npm" is found as npm.cmd.
std::optional<std::string> lookPath(const std::string& name);

// This process's environment, one "NAME=value" entry per variable.
std::vector<std::string> processEnvironment();

// Where a child's standard error goes.
enum class ChildStderr { Inherit, Null };

// A started child: its process id on POSIX systems, a handle to it on Windows, which
// waitForExit closes.
#ifdef _WIN32
using ChildProcess = void*;
#else
using ChildProcess = pid_t;
#endif

// Starts `program` with `argv` (its first entry the name the child sees) and `env`
// ("NAME=value"; for a name given twice the last entry wins). Standard input reads the null
// device; standard output goes to `stdoutFd` when given, else it is ours. SIGPIPE is back at its
// default in the child. Fails with "fork/exec <program>: <cause>"; nothing was started then.
// On Windows `stdoutFd` is a C runtime descriptor; the child inherits no handle but its three
// streams, and a batch file (".bat", ".cmd") is run by %ComSpec% with every argument quoted for
// cmd; an argument cmd cannot carry as it is (one holding '"', '%' or a line break) is refused
// before anything starts, since cmd would expand or split it.
Result<ChildProcess> spawn(const std::string& program, const std::vector<std::string>& argv,
                           const std::vector<std::string>& env, std::optional<int> stdoutFd = std::nullopt,
                           ChildStderr stderrTo = ChildStderr::Inherit);

// Waits for `child` to end. Fails with "exit status <n>" or "signal: <name>" when it did not
// exit with 0, or "wait <pid>: <cause>" when waiting itself failed.
Status waitForExit(ChildProcess child);

// Runs `program` with `args` in our environment, its error output dropped, and returns what it
// wrote on standard output. Fails as spawn and waitForExit do, or "pipe <program>: <cause>".
Result<std::string> captureOutput(const std::string& program, const std::vector<std::string>& args);

// Starts `program` with `args` in our environment, detached: in a session of its own, adopted by
// init (never our zombie), its standard streams on the null device, outliving us. On Windows: no
// console, a process group of its own (our Ctrl-C is not its), out of our job where the job
// allows, and no handle of ours. Nothing is reported: a program that cannot be started is simply
// not running.
void spawnDetached(const std::string& program, const std::vector<std::string>& args);

}  // namespace vx
