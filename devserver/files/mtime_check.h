// Optimistic concurrency: refusing a change to a file that changed since the caller read it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "api/result.h"

namespace dev::files {

// A CONFLICT failure when `expected` is given and the file at `path` no longer has
// that modification time, or no longer exists; nullopt when the change may go ahead.
// `shown` names the file in the message.
std::optional<api::ToolError> checkExpectedMtime(const std::filesystem::path& path, const std::string& shown,
                                                 std::optional<double> expected);

}  // namespace dev::files
