// Error values: a message in the "context: cause" form, carried in std::expected.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace vx {

struct Error {
  std::string message;
};

template <typename T>
using Result = std::expected<T, Error>;

// Result of a step that yields nothing but may fail.
using Status = std::expected<void, Error>;

inline std::unexpected<Error> fail(std::string message) { return std::unexpected(Error{std::move(message)}); }

// "context: cause", the form every wrapped message takes.
inline Error wrapError(std::string_view context, const Error& cause) {
  return Error{std::string(context) + ": " + cause.message};
}

}  // namespace vx
