// Error values: a message in the "context: cause" form, carried in std::expected.
#pragma once

#include <cstring>
#include <expected>
#include <string>
#include <string_view>

namespace vx {

// A failure as the user reads it: the whole message, context first.
struct Error {
  std::string message;
};

// A value, or the Error that kept it from being made.
template <typename T>
using Result = std::expected<T, Error>;

// Result of a step that yields nothing but may fail.
using Status = std::expected<void, Error>;

// The failed Result or Status that carries `message`.
inline std::unexpected<Error> fail(std::string message) { return std::unexpected(Error{std::move(message)}); }

// "context: cause", the form every wrapped message takes.
inline Error wrapError(std::string_view context, const Error& cause) {
  return Error{std::string(context) + ": " + cause.message};
}

// "<op> <path>: <cause>" for a system call on `path` that failed with errno `err`, the form
// of every file-system error the program reports.
inline Error osError(std::string_view op, std::string_view path, int err) {
  std::string context(op);
  context += ' ';
  context += path;
  return wrapError(context, Error{std::strerror(err)});
}

}  // namespace vx
