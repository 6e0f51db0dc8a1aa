// A fresh temporary folder per test, and whole-file helpers for checking what landed in it.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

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

// The working folder changed for a scope (left as it is for an empty path) and then restored.
class WorkingFolder {
 public:
  explicit WorkingFolder(const std::filesystem::path& to);
  ~WorkingFolder();
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  std::filesystem::path old_;
};

// The whole content of a file.
std::string readFile(const std::filesystem::path& path);

// Every regular file below `root`, by slash-separated relative path, with its bytes; empty
// when `root` does not exist.
std::map<std::string, std::string> treeOf(const std::filesystem::path& root);

// The names in `folder`, sorted (UTF-8), so a left-over temporary file shows.
std::vector<std::string> folderNames(const std::filesystem::path& folder);

// `path` with the platform's separator (a backslash on Windows), the form vx prints paths in.
std::string nativePath(const std::filesystem::path& path);

// Why this system makes no symbolic links, or empty when it does. Wine makes none, and Windows
// makes them only in developer mode or with elevated rights.
std::string whyNoSymbolicLinks();

}  // namespace vx::test

// Skips the rest of a test on a system that makes no symbolic links, saying why.
#define VX_SKIP_WITHOUT_SYMBOLIC_LINKS()                                                    \
  if (const std::string whyNoLinks = ::vx::test::whyNoSymbolicLinks(); !whyNoLinks.empty()) \
  GTEST_SKIP() << whyNoLinks
