// Argument rules: how many positional arguments a command takes.
#include "cli/command.h"

#include <fmt/format.h>

#include "text/format.h"

namespace vx::cli {

// The rule holds its own copy of n, so it can outlive this call. With n = 2, three arguments fail
// with "accepts 2 arg(s), received 3".
ArgRule exactArgs(int n) {
  return [n](const Command&, const std::vector<std::string>& args) -> Status {
    if (static_cast<int>(args.size()) == n) return {};
    return fail(fmt::format("accepts {} arg(s), received {}", n, args.size()));
  };
}

ArgRule minimumArgs(int n) {
  return [n](const Command&, const std::vector<std::string>& args) -> Status {
    if (static_cast<int>(args.size()) >= n) return {};
    return fail(fmt::format("requires at least {} arg(s), only received {}", n, args.size()));
  };
}

// Both ends are allowed: with 1 and 3, one to three arguments pass, while none or four fail.
ArgRule rangeArgs(int min, int max) {
  return [min, max](const Command&, const std::vector<std::string>& args) -> Status {
    const int n = static_cast<int>(args.size());
    if (n >= min && n <= max) return {};
    return fail(fmt::format("accepts between {} and {} arg(s), received {}", min, max, n));
  };
}

// A stray word is reported as an unknown command, and only the first is named: for the arguments a
// and b the message mentions a.
ArgRule noArgs() {
  return [](const Command& command, const std::vector<std::string>& args) -> Status {
    if (args.empty()) return {};
    return fail(
        fmt::format("unknown command {} for {}", text::quote(args[0]), text::quote(command.commandPath())));
  };
}

ArgRule arbitraryArgs() {
  return [](const Command&, const std::vector<std::string>&) -> Status { return {}; };
}

}  // namespace vx::cli
