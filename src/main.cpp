// Entry point: runs one vx command and turns an exit request into the process status.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/exit.h"
#include "base/writer.h"
#include "cmd/root.h"

int main(int argc, char** argv) {
  // `vx read ... | head` ends quietly instead of dying of SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  vx::FdWriter out(STDOUT_FILENO);
  vx::FdWriter err(STDERR_FILENO);
  vx::Streams io{out, err, std::cin, ::isatty(STDERR_FILENO) == 1};
  try {
    vx::cmd::Execute(std::vector<std::string>(argv, argv + argc), io);
    return 0;
  } catch (const vx::ExitRequest& request) {
    return request.status;
  }
}
