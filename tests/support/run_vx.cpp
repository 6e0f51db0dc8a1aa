// What the runners share: printing a run, the shipped skill folder, and the credentials file a test
// signs in with.
#include "run_vx.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace vx::test {

namespace fs = std::filesystem;

// GoogleTest finds this by argument-dependent lookup, so a failed assertion prints the run as the
// stream operator does.
void PrintTo(const RunResult& r, std::ostream* os) { *os << r; }

std::ostream& operator<<(std::ostream& os, const RunResult& r) {
  os << "\n  argv:";
  // Brackets keep an empty argument or one with spaces distinguishable.
  for (const auto& a : r.args) os << " [" << a << "]";
  os << "\n  status: " << r.status << "\n  stdout: <<" << r.out << ">>\n  stderr: <<" << r.err << ">>\n";
  return os;
}

bool windowsVxUnderTest() {
  const char* vx = std::getenv("VX_TEST_WINDOWS_VX");
  // Set but empty counts as unset.
  return vx && *vx;
}

std::string wineDosPath(const fs::path& path) {
  // Made absolute first, since "Z:" before a relative path would mean drive Z:'s current folder:
  // /tmp/a becomes Z:\tmp\a.
  std::string text = "Z:" + fs::absolute(path).string();
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

std::string shownPath(const fs::path& path) {
  return windowsVxUnderTest() ? wineDosPath(path) : path.string();
}

void copySharedSkill(const fs::path& dest) {
  fs::create_directories(dest);
  // Without overwrite_existing, this throws if `dest` already holds one of these files; the built
  // files come second so that theirs win.
  fs::copy(fs::path(VX_SOURCE_DIR) / "skill/vx", dest, fs::copy_options::recursive);
  fs::copy(fs::path(VX_BUILT_SKILLS) / "vx", dest,
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

void writeCredentials(const fs::path& home, const std::string& token, const std::string& env) {
  fs::create_directories(home / ".config" / "vx");
  // The temporary stream closes at the end of the statement, so the file is complete before a run
  // reads it.
  std::ofstream(home / ".config" / "vx" / "credentials")
      << "apptoken=" << token << "\napp_env=" << env << "\n";
}

}  // namespace vx::test
