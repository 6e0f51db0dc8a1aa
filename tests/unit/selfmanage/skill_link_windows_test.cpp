// Junctions, the directory links every Windows user may make where symbolic links are refused:
// their reparse data, and the skill link taking as its own only a junction to the skill folder.
#ifdef _WIN32

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "base/fs.h"
#include "base/home.h"
#include "base/win32_junction.h"
#include "scoped_env.h"
#include "selfmanage/skill_link.h"
#include "selfmanage/skill_link_platform.h"
#include "temp_dir.h"

namespace vx::selfmanage {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// `text` in UTF-16, little-endian, as reparse data holds names.
std::string utf16Bytes(std::string_view text) {
  const std::wstring wide = pathFromUtf8(text).native();
  std::string bytes;
  for (wchar_t c : wide) bytes += {static_cast<char>(c & 0xff), static_cast<char>(c >> 8)};
  return bytes;
}

TEST(JunctionReparseData, TheMountPointLayout) {
  // The tag, the length of what follows the first eight bytes, two reserved bytes; the offset
  // and length of the system's name, then of the printed one; both names, each ended by a zero.
  const std::string want = std::string("\x03\x00\x00\xA0\x24\x00\x00\x00", 8) +
                           std::string("\x00\x00\x10\x00\x12\x00\x08\x00", 8) + utf16Bytes("\\??\\C:\\d") +
                           std::string(2, '\0') + utf16Bytes("C:\\d") + std::string(2, '\0');
  EXPECT_EQ(win32::junctionReparseData("C:\\d"), want);
}

TEST(JunctionReparseData, TargetsReadBackAsWritten) {
  struct Case {
    std::string target;
    std::string systemName;  // as the data holds it
  };
  const Case cases[] = {
      {"C:\\Users\\Jos\xC3\xA9\\.agents\\skills\\vx", "\\??\\C:\\Users\\Jos\xC3\xA9\\.agents\\skills\\vx"},
      {"D:\\First Last\\\xE7\x94\xB0\xE4\xB8\xAD", "\\??\\D:\\First Last\\\xE7\x94\xB0\xE4\xB8\xAD"},
      {"\\\\server\\share\\x", "\\??\\UNC\\server\\share\\x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const std::optional<std::string> data = win32::junctionReparseData(c.target);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->substr(16, utf16Bytes(c.systemName).size()), utf16Bytes(c.systemName));
    EXPECT_EQ(win32::junctionTargetOf(*data), c.target);
  }
  // Reparse data holds 16 KiB at most.
  EXPECT_EQ(win32::junctionReparseData("C:\\" + std::string(8200, 'a')), std::nullopt);
}

TEST(JunctionReparseData, WhatIsNotAJunctionsIsRefused) {
  const std::string good = win32::junctionReparseData("C:\\d").value();
  std::string symbolicLink = good;
  symbolicLink[0] = '\x0C';  // IO_REPARSE_TAG_SYMLINK
  std::string nameOutside = good;
  nameOutside[10] = '\x40';  // the system's name longer than the data
  std::string noPrefix = good;
  noPrefix[8] = '\x08';  // the system's name starting after "\??\"
  noPrefix[10] = '\x08';
  for (const std::string& data : {symbolicLink, good.substr(0, 20), nameOutside, noPrefix, std::string()}) {
    EXPECT_EQ(win32::junctionTargetOf(data), std::nullopt);
  }
}

// A skill folder in a home with a space and a letter outside ASCII, and a folder of another tool.
class JunctionsWindows : public ::testing::Test {
 protected:
  TempDir dir;
  std::string home = joinPath(utf8FromPath(dir.path()), {"Jos\xC3\xA9 Mart\xC3\xADn"});
  std::string skill = skillDir(home, "vx");
  std::string other = joinPath(utf8FromPath(dir.path()), {"other-tool"});
  std::string target = joinPath(home, {".claude", "skills"});
  std::string link = joinPath(target, {"vx"});

  void SetUp() override {
    for (const std::string& folder : {skill, other, target}) ASSERT_TRUE(mkdirAll(folder, 0755));
  }

  // Makes `link` a junction to `to`, or skips the test with the system's reason; a refused
  // junction leaves nothing behind.
  void junction(const std::string& to) {
    auto made = win32::makeJunction(to, link);
    if (made) return;
    EXPECT_TRUE(made.error().message.starts_with("junction " + to + " " + link + ": "))
        << made.error().message;
    EXPECT_EQ(entryKind(link, skill), EntryKind::Nothing);
    GTEST_SKIP() << "this system makes no junctions: " << made.error().message;
  }
};

TEST_F(JunctionsWindows, OnlyAJunctionToTheSkillFolderIsVxs) {
  junction(skill);
  if (IsSkipped()) return;
  EXPECT_EQ(win32::junctionTarget(link), skill);
  EXPECT_TRUE(isDirectory(link));
  std::string otherSpelling = skill;
  std::transform(otherSpelling.begin(), otherSpelling.end(), otherSpelling.begin(), [](char c) {
    return c == '\\' ? '/' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  });
  EXPECT_EQ(entryKind(link, skill), EntryKind::Link);
  EXPECT_EQ(entryKind(link, otherSpelling + "/"), EntryKind::Link);
  EXPECT_EQ(entryKind(link, other), EntryKind::Other);

  ASSERT_TRUE(mkdirAll(joinPath(skill, {"hooks"}), 0755));
  ASSERT_TRUE(removeLink(link));
  EXPECT_EQ(entryKind(link, skill), EntryKind::Nothing);
  EXPECT_TRUE(isDirectory(joinPath(skill, {"hooks"})));  // where it led is untouched
}

TEST_F(JunctionsWindows, TheSkillLinkReplacesItsOwnAndKeepsAnotherTools) {
  const test::ScopedEnv env{{"USERPROFILE", home}, {"HOME", home}};
  junction(other);
  if (IsSkipped()) return;
  auto refused = SymlinkSkill(target);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, link + " exists and is not a symlink");
  EXPECT_EQ(win32::junctionTarget(link), other);

  ASSERT_TRUE(removeLink(link));
  junction(skill);
  auto replaced = SymlinkSkill(target);
  ASSERT_TRUE(replaced) << replaced.error().message;
  EXPECT_TRUE(replaced->starts_with("vx: symlinked \xE2\x86\x92 " + link + "\n")) << *replaced;
  EXPECT_EQ(entryKind(link, skill), EntryKind::Link);
}

}  // namespace
}  // namespace vx::selfmanage

#endif  // _WIN32
