// File kinds the reader treats specially, base64, and image sizes read from file headers.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace dev::content {

enum class Kind { text, image, pdf, notebook, office };

// The kind of a file by its extension (case-insensitive).
Kind kindOf(const std::filesystem::path& path);

std::string base64(std::string_view bytes);

struct ImageInfo {
  std::string mediaType;  // "image/png", "image/jpeg" or "image/gif"
  int width = 0;
  int height = 0;
};

// Media type and pixel size of a PNG, JPEG or GIF from its header; nullopt for
// anything else or a header too damaged to read.
std::optional<ImageInfo> imageInfo(std::string_view bytes);

}  // namespace dev::content
