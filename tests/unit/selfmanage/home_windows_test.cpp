// Homes with spaces and letters outside ASCII on Windows: the link record, the hook command and
// the updater reach the files in that home, never a spelling of it in the console's code page.
#ifdef _WIN32

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/fs.h"
#include "base/home.h"
#include "scoped_env.h"
#include "selfmanage/hooks.h"
#include "selfmanage/link_record.h"
#include "selfmanage/updater.h"
#include "temp_dir.h"

namespace vx::selfmanage {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The folder names of the homes below, each below a temporary folder of its own.
const char* const kHomeShapes[] = {"Jos\xC3\xA9", "First Last", "J\xC3\xB6rg O'\xE7\x94\xB0\xE4\xB8\xAD"};

// `text` with "/" for "\": a hook command may name its script with either.
std::string forwardSlashes(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

void writeFile(const std::string& path, const std::string& content) {
  ASSERT_TRUE(mkdirAll(dirOf(path), 0755));
  std::ofstream(pathFromUtf8(path), std::ios::binary) << content;
}

TEST(HomeShapesWindows, LinkRecordAndHookCommandLieInTheHome) {
  for (const char* shape : kHomeShapes) {
    SCOPED_TRACE(shape);
    TempDir dir;
    const std::string home = joinPath(utf8FromPath(dir.path()), {shape});
    const std::string skill = skillDir(home, "vx");
    ASSERT_TRUE(mkdirAll(joinPath(skill, {"hooks"}), 0755));

    const std::string record = linkRecordPath(home);
    EXPECT_EQ(record, home + "\\.config\\vx\\links.json");
    const std::string link = joinPath(home, {"proj", ".claude", "skills", "vx"});
    const std::string settings = joinPath(home, {"proj", ".claude", "settings.json"});
    ASSERT_TRUE(recordLink(record, link, settings, ""));
    EXPECT_EQ(nlohmann::json::parse(test::readFile(pathFromUtf8(record))),
              nlohmann::json({{"links", {{{"link", link}, {"settings", settings}}}}}));

    ASSERT_TRUE(registerClaudeHooks(settings, skill));
    const nlohmann::json hooks = nlohmann::json::parse(test::readFile(pathFromUtf8(settings)))["hooks"];
    const std::string command = hooks["SessionStart"][0]["hooks"][0]["command"];
    EXPECT_NE(forwardSlashes(command).find(forwardSlashes(joinPath(skill, {"hooks", "run-hook.cmd"}))),
              std::string::npos)
        << command;
  }
}

// A stand-in for node on PATH writes the file name of the script it was given beside itself.
TEST(HomeShapesWindows, UpdaterStartsTheScriptInTheHome) {
  for (const char* shape : kHomeShapes) {
    SCOPED_TRACE(shape);
    TempDir dir;
    const std::string home = joinPath(utf8FromPath(dir.path()), {shape});
    const std::string bin = joinPath(utf8FromPath(dir.path()), {"bin"});
    writeFile(joinPath(skillDir(home, "vx"), {"scripts", "vx-updater.mjs"}), "// updater\n");
    writeFile(joinPath(bin, {"node.cmd"}), "@echo %~nx1 %~2> \"%~dp0started.txt\"\r\n");
    const test::ScopedEnv env{{"USERPROFILE", home}, {"HOME", home}, {"PATH", bin}};

    maybeSpawnUpdater();
    const fs::path started = pathFromUtf8(joinPath(bin, {"started.txt"}));
    for (int i = 0; i < 200 && !fs::exists(started); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(fs::exists(started));
    EXPECT_EQ(test::readFile(started), "vx-updater.mjs --quiet\r\n");
  }
}

}  // namespace
}  // namespace vx::selfmanage

#endif  // _WIN32
