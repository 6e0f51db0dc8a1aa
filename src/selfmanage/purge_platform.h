// What purge asks of the platform: the running program's own names, link resolution, and how
// search paths are written.
#pragma once

#include <optional>
#include <string>

namespace vx::selfmanage {

#ifdef _WIN32
inline constexpr const char* kPathListSeparator = ";";
inline constexpr const char* kSearchPathName = "%PATH%";
#else
inline constexpr const char* kPathListSeparator = ":";
inline constexpr const char* kSearchPathName = "$PATH";
#endif

// The name vx was started under: the first word of its own command line.
std::string invokedName();

// The running program's file, as the system reports it; empty when unavailable.
std::string executablePath();

// `path` with every link resolved; nullopt when that fails.
std::optional<std::string> resolveLinks(const std::string& path);

// True when `path`'s status can be read, links followed.
bool pathExists(const std::string& path);

}  // namespace vx::selfmanage
