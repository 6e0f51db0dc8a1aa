// Whole-file reads and writes, and modification times as the service reports them.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace dev::files {

// The whole content of the file at `path`, or the system's reason it cannot be read.
std::expected<std::string, std::string> readWhole(const std::filesystem::path& path);

// Replaces the file at `path` with `content`, creating its parent folders. The bytes
// go to a temporary file beside it that is renamed over the old one, so a reader never
// sees half a file and a failed write leaves the old content. An existing file keeps
// its permission bits.
std::expected<void, std::string> writeWhole(const std::filesystem::path& path, std::string_view content);

// Modification time in seconds since the epoch, to the microsecond; 0 when the file cannot be examined.
double mtimeOf(const std::filesystem::path& path);

// Whether `expected` (a time the caller read earlier) names the same modification
// time as `actual`, allowing for the rounding of a decimal round trip.
bool sameMtime(double expected, double actual);

// Whether `content` looks binary: a NUL byte among its first 8000 bytes.
bool looksBinary(std::string_view content);

}  // namespace dev::files
