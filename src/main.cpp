// Entry point: runs one vx command, turns an exit request into the process status and running out
// of memory into one line with status 1.
#include <csignal>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "base/exit.h"
#include "base/writer.h"
#include "cmd/root.h"

namespace {

constexpr std::string_view kOutOfMemory = "vx: out of memory\n";

std::terminate_handler defaultTerminate = nullptr;

// Memory can run out again while a first failure unwinds (destroying a large JSON value
// allocates), and that ends in std::terminate: it still gets the one line and status 1.
[[noreturn]] void onTerminate() {
  try {
    if (std::exception_ptr e = std::current_exception()) std::rethrow_exception(e);
  } catch (const std::bad_alloc&) {
    vx::FdWriter(STDERR_FILENO).write(kOutOfMemory);
    std::_Exit(1);
  } catch (...) {
  }
  defaultTerminate();
  std::abort();
}

}  // namespace

int main(int argc, char** argv) {
  // `vx read ... | head` ends quietly instead of dying of SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  defaultTerminate = std::set_terminate(onTerminate);
  vx::FdWriter out(STDOUT_FILENO);
  vx::FdWriter err(STDERR_FILENO);
  vx::Streams io{out, err, std::cin, ::isatty(STDERR_FILENO) == 1};
  try {
    vx::cmd::Execute(std::vector<std::string>(argv, argv + argc), io);
    return 0;
  } catch (const vx::ExitRequest& request) {
    return request.status;
  } catch (const std::bad_alloc&) {
    // The stack has unwound, so what the command held is freed and this line can be written.
    err.write(kOutOfMemory);
    return 1;
  }
}
