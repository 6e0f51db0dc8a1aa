// The settings merge: any settings file is either refused and left as it was, or merged; merging
// the result again changes nothing, so repeated registrations leave one copy of vx's entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "selfmanage/hooks.h"

namespace {

const std::filesystem::path& workDir() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("vx-fuzz-settings-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

std::string readAll(const std::string& path) {
  std::ostringstream out;
  out << std::ifstream(path, std::ios::binary).rdbuf();
  return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string settings = (workDir() / "settings.json").string();
  // No template there: the built-in entries are merged.
  const std::string skill = (workDir() / "skill").string();
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::ofstream(settings, std::ios::binary | std::ios::trunc) << input;

  if (!vx::selfmanage::registerClaudeHooks(settings, skill)) {
    if (readAll(settings) != input) std::abort();  // a refused file is left as it was
    return 0;
  }
  const std::string once = readAll(settings);
  if (!vx::selfmanage::registerClaudeHooks(settings, skill)) std::abort();
  if (readAll(settings) != once) std::abort();
  return 0;
}
