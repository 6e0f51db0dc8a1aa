// Every path in src/ meets the file system through pathFromUtf8 and utf8FromPath. On Windows a
// path made from a std::string, a path's .string(), a narrow stat or a narrow file stream read
// text in the console's code page, so "é" in a home folder becomes "Ã©". Only the files of POSIX
// systems (`_posix`, `_linux`, `_darwin`), where a name is bytes, may use them.
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vx {
namespace {

namespace fs = std::filesystem;

struct NarrowForm {
  std::regex pattern;
  const char* reason;
};

const std::vector<NarrowForm>& narrowForms() {
  static const std::vector<NarrowForm> forms = {
      // Made from anything but nothing or the wide text of the one conversion; pathFromUtf8 alone
      // returns a new path.
      {std::regex(
           R"(\b(std::filesystem|fs)::path\s*(?!pathFromUtf8\b)(\w+\s*)?[({](?!\s*[)}]|win32::toUtf16\())"),
       "a path made from text: use pathFromUtf8 or joinPath"},
      {std::regex(R"(^(?!.*\butf8FromPath\(const ).*\b(std::filesystem|fs)::path\s*&)"),
       "a path parameter, which takes a std::string unseen"},
      {std::regex(R"(\.(generic_)?string\(\))"), "a path's text in the code page: use utf8FromPath"},
      {std::regex(R"((::|\b_)l?stat(64)?\s*\()"), "a narrow stat: use fileMode"},
      {std::regex(R"(\bstd::[io]?fstream\b|\bfopen\s*\()"), "a narrow file open"},
  };
  return forms;
}

// Each line of `source` that uses a narrow form, as "<line>: <reason>"; comments are not code.
std::vector<std::string> narrowUses(const std::string& source) {
  const std::regex comment("//.*$");
  std::vector<std::string> uses;
  std::istringstream lines(source);
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    line = std::regex_replace(line, comment, "");
    for (const NarrowForm& form : narrowForms()) {
      if (std::regex_search(line, form.pattern)) uses.push_back(std::to_string(number) + ": " + form.reason);
    }
  }
  return uses;
}

TEST(Utf8Paths, EachNarrowFormIsSeen) {
  struct Case {
    const char* code;
    bool narrow;
  };
  const Case cases[] = {
      {"return cleanPath(std::filesystem::path(home) / \".agents\");", true},
      {"const fs::path hooks = fs::path(dir) / \"hooks\";", true},
      {"const fs::path folder(whole.native().substr(0, n));", true},
      {"fs::path p{text};", true},
      {"auto add = [&](const fs::path& packageDir) {", true},
      {"const std::string s = (dir / \"x\").string();", true},
      {"if (::stat(script.c_str(), &st) != 0) return;", true},
      {"std::ifstream in(path);", true},
      {"return pathFromUtf8(home) / \".claude\";", false},
      {"fs::path pathFromUtf8(std::string_view text) { return fs::path(win32::toUtf16(text)); }", false},
      {"std::string utf8FromPath(const fs::path& path);", false},
      {"bool isSeparator(char c) { return c == fs::path::preferred_separator; }", false},
      {"fs::path cwd = fs::current_path(ec);", false},
      {"if (::_wstat64(pathFromUtf8(path).c_str(), &st) != 0) return std::nullopt;", false},
      {"std::string s = x;  // not .string(), which reads the code page", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(narrowUses(c.code).empty(), !c.narrow);
  }
}

bool isPosixSource(const std::string& name) {
  return name.ends_with("_posix.cpp") || name.ends_with("_linux.cpp") || name.ends_with("_darwin.cpp");
}

TEST(Utf8Paths, OnlyPosixFilesUseNarrowForms) {
  int scanned = 0;
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(VX_SOURCE_DIR) / "src")) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || isPosixSource(name)) continue;
    std::ifstream in(entry.path());
    std::ostringstream text;
    text << in.rdbuf();
    ++scanned;
    for (const std::string& use : narrowUses(text.str())) {
      ADD_FAILURE() << fs::relative(entry.path(), VX_SOURCE_DIR).generic_string() << ":" << use;
    }
  }
  EXPECT_GT(scanned, 0);
}

}  // namespace
}  // namespace vx
