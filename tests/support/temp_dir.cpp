// Temporary folders for tests.
#include "temp_dir.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace vx::test {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
// Windows has no mkdtemp: a random name, taken only when the folder could be made.
fs::path makeTempFolder() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate =
        fs::temp_directory_path() / ("vx-test-" + std::to_string(random() % 1000000000));
    // False means that the folder already exists, so the next attempt draws another name.
    if (fs::create_directory(candidate)) return candidate;
  }
  throw std::runtime_error("no free temporary folder name");
}
#else
fs::path makeTempFolder() {
  std::string pattern = (fs::temp_directory_path() / "vx-test-XXXXXX").string();
  // mkdtemp makes the folder and writes the chosen characters over the X's in place, so `pattern`
  // then holds the real path.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}
#endif

}  // namespace

// Canonical, so that paths a server resolves inside it compare equal to paths built from it.
TempDir::TempDir() : path_(fs::canonical(makeTempFolder())) {}

TempDir::~TempDir() {
  std::error_code ec;
  // Tests may leave folders without permissions behind; give them back before removing.
  for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // The walk enters a folder only at the next increment, so rights added here come in time for
    // it. Links are left out because permissions() follows them and would change a target that may
    // lie outside.
    if (it->is_directory(ec) && !it->is_symlink(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(path_, ec);
}

fs::path TempDir::write(const std::string& relative, const std::string& content) const {
  fs::path p = path_ / relative;
  fs::create_directories(p.parent_path());
  // Binary mode keeps "\n" from becoming "\r\n" on Windows. The unnamed stream closes at the end
  // of this statement, before the path is returned.
  std::ofstream(p, std::ios::binary) << content;
  return p;
}

std::string TempDir::read(const std::string& relative) const { return readFile(path_ / relative); }

WorkingFolder::WorkingFolder(const fs::path& to) : old_(fs::current_path()) {
  if (!to.empty()) fs::current_path(to);
}

// When declared after a TempDir, this object is destroyed first, so the process has left the
// folder before it is removed.
WorkingFolder::~WorkingFolder() { fs::current_path(old_); }

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::map<std::string, std::string> treeOf(const fs::path& root) {
  std::map<std::string, std::string> tree;
  if (!fs::exists(root)) return tree;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    // Folders get no entry of their own, so an empty one does not show. With root /t, the file
    // /t/a/b.txt gets the key a/b.txt.
    if (e.is_regular_file()) tree[e.path().lexically_relative(root).generic_string()] = readFile(e.path());
  }
  return tree;
}

std::vector<std::string> folderNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::u8string name = e.path().filename().u8string();
    names.emplace_back(name.begin(), name.end());
  }
  // Directory iteration has no specified order, so only sorting makes the result comparable.
  std::sort(names.begin(), names.end());
  return names;
}

std::string nativePath(const fs::path& path) {
  const std::u8string text = fs::path(path).make_preferred().u8string();
  return {text.begin(), text.end()};
}

std::string whyNoSymbolicLinks() {
  // The probe runs on the first call only, and later calls return the stored answer.
  static const std::string why = [] {
    const TempDir dir;
    std::error_code ec;
    fs::create_directory_symlink(dir.path(), dir.path() / "link", ec);
    if (!ec && fs::is_symlink(dir.path() / "link")) return std::string();
    return "this system makes no symbolic links" + (ec ? ": " + ec.message() : std::string());
  }();
  return why;
}

}  // namespace vx::test
