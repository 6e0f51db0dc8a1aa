// The check run on a file after it was written or patched.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace dev::content {

// For JSON files (.json, .ipynb): {status "ok"} or {status "error", output, message}
// when `content` does not parse. Other files are not checked: nullopt.
std::optional<nlohmann::json> lint(const std::filesystem::path& path, std::string_view content);

}  // namespace dev::content
