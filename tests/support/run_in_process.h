// Running the real command shell inside the test process, as the child-process runner would.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "run_vx.h"

namespace vx::test {

// Runs `args` through the real Execute with string streams, the same clean environment as
// runProgram (PATH, HOME and USERPROFILE set to `home`, plus `options.env`), `options.stdinText`
// as standard input and `options.argv0` (default "vx") as the command name; the exit request
// becomes the status. The environment and working folder are restored afterwards. With a Windows
// vx under test (windowsVxUnderTest), that vx runs instead, as a process.
RunResult runInProcess(const std::filesystem::path& home, const std::vector<std::string>& args,
                       const RunOptions& options = {});

}  // namespace vx::test
