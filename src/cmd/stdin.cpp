// Reading standard input to its end, failures included.
#include "cmd/stdin.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include <fmt/format.h>

#include "base/error.h"
#include "base/exit.h"

namespace vx::cmd {

// The process's std::cin reports a failed read as a plain end of input, so its C stream is
// asked as well.
Result<std::string> readAll(std::istream& in) {
  std::string content;
  char buf[65536];
  errno = 0;
  while (in.read(buf, sizeof buf) || in.gcount() > 0) content.append(buf, static_cast<size_t>(in.gcount()));
  const int readErrno = errno;
  if (in.bad() || (&in == &std::cin && std::ferror(stdin))) {
    std::string cause = readErrno != 0 ? std::strerror(readErrno) : "read failed";
    if (!cause.empty()) cause[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(cause[0])));
    return vx::fail(std::move(cause));
  }
  return content;
}

std::string readStandardInput(Streams& io) {
  Result<std::string> input = readAll(io.in);
  if (!input) {
    io.err.write(fmt::format("error reading stdin: {}\n", input.error().message));
    exitProcess(ExitStatus::Failed);
  }
  return std::move(*input);
}

}  // namespace vx::cmd
