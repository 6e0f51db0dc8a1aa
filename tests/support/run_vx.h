// Running the built vx as a child process in a fresh temporary home.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace vx::test {

// Whether this test program runs under an emulator (a cross build's tests): so does every vx it
// starts, and what only a native process shows (exec errors that posix_spawn reports through
// memory it shares with the child, limits on the address space) cannot be seen.
#ifdef VX_EMULATOR
inline constexpr bool kUnderEmulator = true;
#else
inline constexpr bool kUnderEmulator = false;
#endif

// Whether the vx under test is a Windows vx.exe run under wine in place of the built vx
// (VX_TEST_WINDOWS_VX names it): every command test starts it as a process, wine starts it under
// its own name, it carries libcurl and the service's own addresses, and it cannot start the sh
// scripts that stand in for node and npm.
bool windowsVxUnderTest();

// Why a test of the default addresses cannot run the Windows vx: those are the service's own in
// vx.exe, and the loopback ones only in the test program's vx.
inline constexpr const char* kBuiltInAddresses =
    "vx.exe has the service's own addresses built in, not the test program's loopback ones";

// `path` as a Windows program under wine names it: on drive Z:, which wine maps to the root.
std::string wineDosPath(const std::filesystem::path& path);

// `path`, below a test folder, as the vx under test prints it.
std::string shownPath(const std::filesystem::path& path);

struct RunResult {
  std::vector<std::string> args;
  int status = -1;
  std::string out;
  std::string err;
};
void PrintTo(const RunResult& r, std::ostream* os);
std::ostream& operator<<(std::ostream& os, const RunResult& r);

struct RunOptions {
  std::string binary;                      // default: the built vx; a copy of it runs as it does
  std::string argv0;                       // default: the binary's path
  std::map<std::string, std::string> env;  // added to the clean base environment
  std::optional<std::string> stdinText;    // nullopt: /dev/null
  std::filesystem::path cwd;               // default: inherit
};

// Runs `args` with a clean environment: PATH, HOME and USERPROFILE (both `home`), plus
// `options.env`. Variables that would leak in from the developer's shell are not passed.
RunResult runProgram(const std::filesystem::path& home, const std::vector<std::string>& args,
                     const RunOptions& options = {});

// Options that send vx's requests to `server` (anything with a url()).
template <typename Server>
RunOptions against(const Server& server) {
  RunOptions options;
  options.env["VX_BASE_URL"] = server.url();
  return options;
}

// `s` (ASCII) filled with spaces to `width` characters, as the previews align their columns.
inline std::string col(const std::string& s, size_t width) {
  return s + std::string(width > s.size() ? width - s.size() : 0, ' ');
}

// Copies the shared skill folder to `dest` as the packages ship it: skill/vx of the sources with
// what the build writes into it (scripts/agents.json, the agent table its scripts read).
void copySharedSkill(const std::filesystem::path& dest);

// Writes a credentials file under `home` holding `token` and `env`.
void writeCredentials(const std::filesystem::path& home, const std::string& token,
                      const std::string& env = "prod");

}  // namespace vx::test
