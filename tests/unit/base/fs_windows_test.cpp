// Paths on Windows: both separators, drive and share roots, UTF-8 names, what is not a file.
#ifdef _WIN32

#include <filesystem>

#include <gtest/gtest.h>

#include "base/fs.h"
#include "temp_dir.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

TEST(PathFormsWindows, BothSeparatorsAndTheRoots) {
  struct Case {
    const char* path;
    const char* clean;
    const char* dir;
    const char* base;
  };
  const Case cases[] = {
      {"C:\\a\\..\\b\\", "C:\\b", "C:\\a\\..\\b", "b"},
      {"a/b\\c//", "a\\b\\c", "a/b\\c", "c"},
      {"C:\\", "C:\\", "C:\\", "C:\\"},
      {"C:/x", "C:\\x", "C:/", "x"},
      {"C:\\..", "C:\\", "C:\\", ".."},
      {"\\\\server\\share\\x\\..", "\\\\server\\share", "\\\\server\\share\\x", ".."},
      {"/a/b", "\\a\\b", "/a", "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(cleanPath(c.path), c.clean);
    EXPECT_EQ(dirOf(c.path), c.dir);
    EXPECT_EQ(baseOf(c.path), c.base);
  }
  EXPECT_EQ(absPath("C:\\a\\.\\b\\").value(), "C:\\a\\b");
  // A relative path is taken from the current folder, and its slash comes out as a backslash.
  EXPECT_EQ(absPath("x/y").value(), utf8FromPath(fs::current_path() / "x\\y"));
}

// One converter both ways, the system's: what is not well-formed becomes U+FFFD instead of
// throwing, be it UTF-8 from outside or a lone surrogate in a name NTFS gave.
TEST(PathConversionWindows, IllFormedTextBecomesReplacementCharacters) {
  struct Case {
    std::string utf8;
    std::wstring wide;
  };
  // wchar_t has 16 bits here, so U+1F600, four bytes in UTF-8, is the two units D83D DE00 in the
  // wide text. The byte FF can occur nowhere in UTF-8 and gives one U+FFFD between the intact d
  // and x.
  const Case cases[] = {
      {"C:\\Users\\Jos\xC3\xA9", L"C:\\Users\\Jos\u00E9"},
      {"\xE7\x94\xB0\xE4\xB8\xAD \xF0\x9F\x98\x80", L"\u7530\u4E2D \U0001F600"},
      {"d\xFFx", L"d\uFFFDx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(pathFromUtf8(c.utf8).native(), c.wide);
  }
  const std::wstring loneSurrogate = {L'a', static_cast<wchar_t>(0xD800), L'b'};
  // EF BF BD is U+FFFD in UTF-8. The literal is split because b is a hex digit and would be read
  // as part of \xBD.
  EXPECT_EQ(utf8FromPath(fs::path(loneSurrogate)),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(utf8FromPath(fs::path(L"C:\\Users\\Jos\u00E9")), "C:\\Users\\Jos\xC3\xA9");
}

TEST(MkdirAllWindows, UnicodeFoldersAndWhatIsInTheWay) {
  TempDir dir;
  const std::string root = utf8FromPath(dir.path());
  // Three nested folders, with both separators between them and two names outside ASCII.
  const std::string deep = root + "\\\xC3\xA9t\xC3\xA9/\xE6\x97\xA5\\c";
  ASSERT_TRUE(mkdirAll(deep + "\\", 0700));
  // Asked of the standard library with backslashes only, so a folder made under a wrongly
  // converted name would show.
  EXPECT_TRUE(fs::is_directory(pathFromUtf8(root + "\\\xC3\xA9t\xC3\xA9\\\xE6\x97\xA5\\c")));
  EXPECT_TRUE(mkdirAll(deep, 0700));

  dir.write("file", "");
  auto blocked = mkdirAll(root + "\\file\\sub\\deeper", 0700);
  ASSERT_FALSE(blocked);
  // The message names the file that blocks the way, not the deeper path that was asked for.
  EXPECT_EQ(blocked.error().message, "mkdir " + root + "\\file: Not a directory");
}

TEST(ReadFileIfExistsWindows, FilesOnlyAndAbsenceIsNoError) {
  TempDir dir;
  const std::string root = utf8FromPath(dir.path());
  const std::string named = root + "\\\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.txt";
  ASSERT_TRUE(mkdirAll(root + "\\folder", 0700));
  dir.write("plain", "one\r\ntwo\n");
  {
    // The wide call takes the name in UTF-16, so it does not depend on the process's code page.
    std::FILE* f = ::_wfopen(pathFromUtf8(named).c_str(), L"wb");
    ASSERT_NE(f, nullptr);
    std::fputs("unicode", f);
    std::fclose(f);
  }
  // Both line endings must come back as written; a read in text mode would turn \r\n into \n.
  EXPECT_EQ(readFileIfExists(root + "\\plain").value(), "one\r\ntwo\n");
  EXPECT_EQ(readFileIfExists(named).value(), "unicode");
  EXPECT_EQ(readFileIfExists(root + "\\missing").value(), std::nullopt);
  // Windows reports a missing parent folder with a different error code than a missing file; both
  // must count as absence.
  EXPECT_EQ(readFileIfExists(root + "\\missing\\below").value(), std::nullopt);

  auto folder = readFileIfExists(root + "\\folder");
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().message, "read " + root + "\\folder: Is a directory");
  // NUL names a device in whatever folder the test runs, so it is neither absent nor a folder and
  // needs its own refusal.
  auto device = readFileIfExists("NUL");
  ASSERT_FALSE(device);
  EXPECT_EQ(device.error().message, "read NUL: not a regular file");
}

}  // namespace
}  // namespace vx

#endif  // _WIN32
