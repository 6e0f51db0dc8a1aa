// File kinds, base64 and image headers.
#include "content/media.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <set>

namespace dev::content {

// Classifies files by extension, encodes bytes as base64, and reads image sizes straight from
// header bytes without decoding the picture. The classification never looks at content, whereas
// imageInfo() never looks at the name: it picks a format by its leading bytes and passes the data
// to that format's reader. Those readers check the length before they use the unchecked byte
// helpers.
Kind kindOf(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  static const std::set<std::string> kImages = {".png", ".jpg", ".jpeg", ".gif"};
  static const std::set<std::string> kOffice = {".docx", ".doc", ".xlsx", ".xls", ".xlsm", ".pptx",
                                                ".ppt",  ".odt", ".ods",  ".odp", ".rtf"};
  if (kImages.contains(ext)) return Kind::image;
  if (ext == ".pdf") return Kind::pdf;
  if (ext == ".ipynb") return Kind::notebook;
  if (kOffice.contains(ext)) return Kind::office;
  return Kind::text;
}

std::string base64(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Each started group of three bytes becomes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  // Written as i + 2 < size because size() - 2 would wrap around for inputs shorter than two
  // bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    uint32_t n = static_cast<uint8_t>(bytes[i]) << 16 | static_cast<uint8_t>(bytes[i + 1]) << 8 |
                 static_cast<uint8_t>(bytes[i + 2]);
    out += kAlphabet[n >> 18 & 63];
    out += kAlphabet[n >> 12 & 63];
    out += kAlphabet[n >> 6 & 63];
    out += kAlphabet[n & 63];
  }
  // One or two bytes remain. "Ma" (0x4D, 0x61) gives the 6-bit values 19, 22 and 4, so "TWE" plus
  // one "="; a single byte gives two characters and "==".
  if (size_t rest = bytes.size() - i; rest > 0) {
    uint32_t n = static_cast<uint8_t>(bytes[i]) << 16;
    if (rest == 2) n |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    out += kAlphabet[n >> 18 & 63];
    out += kAlphabet[n >> 12 & 63];
    out += rest == 2 ? kAlphabet[n >> 6 & 63] : '=';
    out += '=';
  }
  return out;
}

namespace {

// Does no bounds check: the caller must make sure that at + len is within the data, and len may be
// at most 4 for the result to fit.
uint32_t bigEndian(std::string_view b, size_t at, size_t len) {
  uint32_t n = 0;
  for (size_t k = 0; k < len; ++k) n = n << 8 | static_cast<uint8_t>(b[at + k]);
  return n;
}

uint32_t littleEndian16(std::string_view b, size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8;
}

std::optional<ImageInfo> pngInfo(std::string_view b) {
  // Signature, then the IHDR chunk: length, "IHDR", width, height.
  if (b.size() < 24 || b.substr(12, 4) != "IHDR") return std::nullopt;
  return ImageInfo{"image/png", static_cast<int>(bigEndian(b, 16, 4)), static_cast<int>(bigEndian(b, 20, 4))};
}

std::optional<ImageInfo> gifInfo(std::string_view b) {
  // Width and height follow the 6-byte signature as two little-endian 16-bit values, so 10 bytes
  // are enough.
  if (b.size() < 10) return std::nullopt;
  return ImageInfo{"image/gif", static_cast<int>(littleEndian16(b, 6)),
                   static_cast<int>(littleEndian16(b, 8))};
}

// Walks the JPEG segments up to the first start-of-frame marker, which holds the size.
std::optional<ImageInfo> jpegInfo(std::string_view b) {
  // Skips the two-byte start-of-image marker that imageInfo() has matched.
  size_t at = 2;
  while (at + 4 <= b.size()) {
    if (static_cast<uint8_t>(b[at]) != 0xFF) return std::nullopt;
    const uint8_t marker = static_cast<uint8_t>(b[at + 1]);
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    const uint32_t length = bigEndian(b, at + 2, 2);
    const bool startOfFrame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (startOfFrame) {
      if (at + 9 > b.size()) return std::nullopt;
      // After the marker come the length (2 bytes), the precision (1), the height and then the
      // width, which is why width is read from the later offset.
      return ImageInfo{"image/jpeg", static_cast<int>(bigEndian(b, at + 7, 2)),
                       static_cast<int>(bigEndian(b, at + 5, 2))};
    }
    if (length < 2) return std::nullopt;
    // The length counts its own two bytes but not the marker's two. A value below 2 is therefore
    // impossible and was refused above.
    at += 2 + length;
  }
  return std::nullopt;
}

}  // namespace

std::optional<ImageInfo> imageInfo(std::string_view b) {
  if (b.starts_with("\x89PNG\r\n\x1a\n")) return pngInfo(b);
  if (b.starts_with("GIF87a") || b.starts_with("GIF89a")) return gifInfo(b);
  if (b.starts_with("\xFF\xD8")) return jpegInfo(b);
  return std::nullopt;
}

}  // namespace dev::content
