// JSON syntax check of written files.
#include "content/lint.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace dev::content {

// Compares the lower-cased extension with the two JSON ones and, on a match, parses the content
// just to see whether that throws; the parsed value is dropped. Empty content counts as an error,
// since it holds no JSON value.
std::optional<nlohmann::json> lint(const std::filesystem::path& path, std::string_view content) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  if (ext != ".json" && ext != ".ipynb") return std::nullopt;
  try {
    [[maybe_unused]] const nlohmann::json parsed = nlohmann::json::parse(content);
    return nlohmann::json{{"status", "ok"}};
  } catch (const nlohmann::json::parse_error& e) {
    return nlohmann::json{
        {"status", "error"}, {"output", e.what()}, {"message", "the file is not valid JSON"}};
  }
}

}  // namespace dev::content
