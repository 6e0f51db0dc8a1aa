// A fresh temporary folder per test, and whole-file helpers for checking what landed in it.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace vx::test {

// A fresh folder (its canonical path), removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // Writes `content` to `relative` below the folder, creating parents.
  std::filesystem::path write(const std::string& relative, const std::string& content) const;
  // The whole content of `relative` below the folder.
  std::string read(const std::string& relative) const;

 private:
  std::filesystem::path path_;
};

// The whole content of a file.
std::string readFile(const std::filesystem::path& path);

// Every regular file below `root`, by slash-separated relative path, with its bytes; empty
// when `root` does not exist.
std::map<std::string, std::string> treeOf(const std::filesystem::path& root);

}  // namespace vx::test
