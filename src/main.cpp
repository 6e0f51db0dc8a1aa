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
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "base/exit.h"
#ifdef _WIN32
#include "base/win32.h"
#endif
#include "base/writer.h"
#include "cmd/root.h"
#include "render/terminal.h"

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

// Runs the command `args` (UTF-8) with the process's standard streams.
int run(const std::vector<std::string>& args, bool errIsTerminal) {
  defaultTerminate = std::set_terminate(onTerminate);
  vx::FdWriter out(STDOUT_FILENO);
  vx::FdWriter err(STDERR_FILENO);
  vx::Streams io{out, err, std::cin, errIsTerminal};
  try {
    vx::cmd::Execute(args, io);
    return 0;
  } catch (const vx::ExitRequest& request) {
    return request.status;
  } catch (const std::bad_alloc&) {
    // The stack has unwound, so what the command held is freed and this line can be written.
    err.write(kOutOfMemory);
    return 1;
  }
}

}  // namespace

#ifdef _WIN32

// The arguments come as UTF-16 and become UTF-8, like every text vx holds; a lone surrogate, which
// a Windows file name may hold, becomes U+FFFD. Output is UTF-8 bytes too, whatever the console's
// code page: the same bytes as on every other system.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.push_back(vx::win32::fromUtf16(argv[i]));
  // Binary streams: text mode would make "\r\n" of every "\n" written and drop the "\r" of
  // every "\r\n" read, and end standard input at a Ctrl-Z byte.
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::_setmode(fd, _O_BINARY);
  return run(args, vx::render::isTerminal(STDERR_FILENO));
}

#else

int main(int argc, char** argv) {
  // `vx read ... | head` ends quietly instead of dying of SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  return run(std::vector<std::string>(argv, argv + argc), vx::render::isTerminal(STDERR_FILENO));
}

#endif
