// A body written for one POSIX system alone needs its other system's beside it: nothing here
// builds for macOS on every change, so a Linux-only file without its macOS form would go unseen
// until a macOS build failed to link.
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace vx {
namespace {

namespace fs = std::filesystem;

TEST(PlatformSources, EachSystemsOwnFileHasTheOthers) {
  const fs::path src = fs::path(VX_SOURCE_DIR) / "src";
  const std::pair<std::string, std::string> pairs[] = {{"_linux.cpp", "_darwin.cpp"},
                                                       {"_darwin.cpp", "_linux.cpp"}};
  std::set<std::string> seen;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    const std::string path = fs::relative(entry.path(), src).generic_string();
    for (const auto& [suffix, other] : pairs) {
      if (!path.ends_with(suffix)) continue;
      seen.insert(path);
      const std::string counterpart = path.substr(0, path.size() - suffix.size()) + other;
      EXPECT_TRUE(fs::exists(src / counterpart)) << path << " has no " << counterpart;
    }
  }
  EXPECT_FALSE(seen.empty());
}

}  // namespace
}  // namespace vx
