// The credentials reader: any file content yields a token and environment or nothing, never a
// fault, and what it returns is trimmed and non-empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "config/credentials.h"
#include "text/strings.h"

namespace {

// A home of its own below the temporary folder, so the fuzzer never reads a real credentials file.
std::string prepareHome() {
  std::string home =
      (std::filesystem::temp_directory_path() / ("vx-fuzz-home-" + std::to_string(::getpid()))).string();
  std::filesystem::create_directories(home + "/.config/vx");
  ::setenv("USERPROFILE", home.c_str(), 1);
  for (const char* name : {"nuvo_space_env", "NUVO_SPACE_ENV", "nuvo_space_token", "NUVO_SPACE_TOKEN"})
    ::unsetenv(name);
  return home;
}

void checkValue(const vx::Result<std::optional<std::string>>& value) {
  if (!value) std::abort();
  if (*value && ((*value)->empty() || vx::text::trim(**value) != **value)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string file = prepareHome() + "/.config/vx/credentials";
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
  checkValue(vx::config::LoadActiveToken());
  checkValue(vx::config::LoadAppEnv());
  return 0;
}
