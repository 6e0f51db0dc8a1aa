// The running program's names on Linux, through /proc.
#include <filesystem>
#include <fstream>

#include "selfmanage/purge_platform.h"

namespace vx::selfmanage {

std::string invokedName() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string first;
  std::getline(in, first, '\0');
  return first;
}

std::string executablePath() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.string();
}

}  // namespace vx::selfmanage
