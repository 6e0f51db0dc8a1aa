// Starting programs on Windows: PATHEXT, command-line quoting, batch files through cmd, detaching.
#ifdef _WIN32

#include <fcntl.h>
#include <io.h>
#include <stdlib.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/env.h"
#include "base/fs.h"
#include "base/process.h"
#include "scoped_env.h"
#include "temp_dir.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using test::TempDir;

constexpr const char* kEchoTo = "VX_TEST_ARGUMENTS_TO";

std::string thisProgram() {
  wchar_t path[MAX_PATH];
  const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  return utf8FromPath(fs::path(std::wstring(path, n)));
}

// Run by the test below as a child of its own: writes the arguments its C runtime read from its
// command line, each ended by a NUL, to the file the variable names.
TEST(ProcessWindowsChild, WritesItsArguments) {
  const std::string to = getEnv(kEchoTo);
  if (to.empty()) return;
  std::string all;
  for (int i = 0; i < __argc; ++i) all += utf8FromPath(fs::path(__wargv[i])) + '\0';
  std::FILE* f = ::_wfopen(pathFromUtf8(to).c_str(), L"wb");
  std::fwrite(all.data(), 1, all.size(), f);
  std::fclose(f);
}

TEST(SpawnWindows, ArgumentsArriveAsGiven) {
  TempDir dir;
  const std::string out = utf8FromPath(dir.path() / "args");
  const std::vector<std::string> args = {
      "plain",
      "",
      "two words",
      "tab\there",
      "quote\"inside",
      "\"",
      "back\\slash",
      "trailing\\",
      "trailing two\\\\",
      "before quote\\\"",
      "\\\\server\\share",
      "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC",
      "a&b|c<d>e^f%PATH%",
  };
  std::vector<std::string> argv = {thisProgram(), "--gtest_filter=ProcessWindowsChild.*"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> env = processEnvironment();
  env.push_back(std::string(kEchoTo) + "=" + out);
  int devnull = ::_open("NUL", _O_WRONLY);
  auto child = spawn(argv[0], argv, env, devnull);
  ::_close(devnull);
  ASSERT_TRUE(child) << child.error().message;
  ASSERT_TRUE(waitForExit(*child));
  std::string want;
  for (const std::string& a : argv) want += a + '\0';
  EXPECT_EQ(test::readFile(pathFromUtf8(out)), want);
}

// A folder holding the batch files the tests below run.
class BatchFiles : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& text) {
    return utf8FromPath(dir.write(name, text));
  }
  std::string path(const std::string& name) const { return utf8FromPath(dir.path() / name); }
  TempDir dir;
};

TEST_F(BatchFiles, LookPathTriesEachExtensionInOrder) {
  const std::string a = path("a"), b = path("b");
  write("a/tool.cmd", "");
  write("a/notes.txt", "");
  write("b/tool.exe", "");
  write("b/npm.cmd", "");
  write("b/NODE.EXE", "");
  fs::create_directories(dir.path() / "a" / "node.exe");  // a folder is never the program
  ScopedEnv env{{"PATH", a + ";;\"" + b + "\""}, {"PATHEXT", ".EXE;.CMD"}};
  struct Case {
    std::string name;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"tool", a + "\\tool.CMD"},      // the first folder wins over the first extension
      {"npm", b + "\\npm.CMD"},        // as the updater and purge look npm up
      {"node", b + "\\node.EXE"},      // names compare without regard to case
      {"tool.cmd", a + "\\tool.cmd"},  // an executable extension: as it is
      {"notes.txt", std::nullopt},     // not one the system runs
      {"notes", std::nullopt},
      {b + "\\npm", b + "\\npm.CMD"},  // a path: checked as given, extensions tried
      {"b\\tool", std::nullopt},       // relative to the current folder, not to PATH
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lookPath(c.name), c.want);
  }
  env.set("PATHEXT", std::nullopt);  // the system's default list
  EXPECT_EQ(lookPath("npm"), b + "\\npm.CMD");
}

// Every argument reaches the batch file quoted: cmd's operators inside stay text, and nothing
// after them runs.
TEST_F(BatchFiles, ArgumentsReachABatchFileAsText) {
  const std::string script = write("echo args.cmd", "@>\"%~dp0out.txt\" echo %*\r\n");
  const std::string injected = path("injected.txt");
  const std::string attack = "& echo x > " + injected + " & rem !";
  auto child = spawn(script, {"ignored", "two words", "a&b|c<d>e^f", attack, "dir\\"}, processEnvironment());
  ASSERT_TRUE(child) << child.error().message;
  ASSERT_TRUE(waitForExit(*child));
  // The backslash before the closing quote is doubled, so that a program the batch file passes
  // it on to reads the one backslash and no quote.
  EXPECT_EQ(dir.read("out.txt"), "\"two words\" \"a&b|c<d>e^f\" \"" + attack + "\" \"dir\\\\\"\r\n");
  EXPECT_FALSE(fs::exists(pathFromUtf8(injected)));
}

TEST_F(BatchFiles, RefusesWhatCmdWouldExpandOrSplit) {
  const std::string script = write("never.cmd", "@echo started> \"%~dp0started.txt\"\r\n");
  for (const std::string arg : {"%PATH%", "say \"hi\"", "line\nbreak", "cr\rhere"}) {
    SCOPED_TRACE(arg);
    auto child = spawn(script, {script, arg}, processEnvironment());
    ASSERT_FALSE(child);
    EXPECT_EQ(child.error().message, "fork/exec " + script + ": cmd cannot pass \"" + arg +
                                         "\" to a batch file as it is (it holds '\"', '%' or a line break)");
  }
  EXPECT_FALSE(fs::exists(dir.path() / "started.txt"));
}

TEST_F(BatchFiles, CaptureOutputAndExitStatus) {
  const std::string script = write("npm.cmd",
                                   "@echo off\r\n"
                                   "echo %V%\r\n"
                                   "echo dropped 1>&2\r\n"
                                   "exit /b %1\r\n");
  ScopedEnv env{{"V", "root"}};
  EXPECT_EQ(captureOutput(script, {"0"}).value(), "root\r\n");
  auto failed = captureOutput(script, {"3"});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "exit status 3");
  auto missing = captureOutput(path("missing.exe"), {});
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().message.starts_with("fork/exec " + path("missing.exe") + ": "))
      << missing.error().message;
}

// Names compare without regard to case, so "v" replaces "V", the last one winning.
TEST_F(BatchFiles, LastEntryOfANameWins) {
  const std::string script = write("show.cmd", "@>\"%~dp0out.txt\" echo %V%\r\n");
  std::vector<std::string> env = processEnvironment();
  env.insert(env.end(), {"V=first", "v=second"});
  auto child = spawn(script, {script}, env);
  ASSERT_TRUE(child) << child.error().message;
  ASSERT_TRUE(waitForExit(*child));
  EXPECT_EQ(dir.read("out.txt"), "second\r\n");
}

// The updater outlives vx and must not hold a pipe an agent reads vx's output from: the pipe
// ends when vx's end closes, while the detached child still runs.
TEST_F(BatchFiles, DetachedChildRunsWithoutOurHandles) {
  const std::string script = write("updater.cmd",
                                   "@echo off\r\n"
                                   "ping -n 3 127.0.0.1 >nul\r\n"
                                   "echo %~1> \"%~dp0done.txt\"\r\n");
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  ASSERT_TRUE(::CreatePipe(&readEnd, &writeEnd, &inheritable, 0));
  const auto started = std::chrono::steady_clock::now();
  spawnDetached(script, {"--quiet"});
  ::CloseHandle(writeEnd);
  char byte;
  DWORD n = 0;
  EXPECT_FALSE(::ReadFile(readEnd, &byte, 1, &n, nullptr));  // the end, at once
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  ::CloseHandle(readEnd);
  for (int i = 0; i < 200 && !fs::exists(dir.path() / "done.txt"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(dir.read("done.txt"), "--quiet\r\n");
}

}  // namespace
}  // namespace vx

#endif  // _WIN32
