// Tests of the table of environment variables: the manual page lists what the sources read, and
// the sources read nothing it leaves out but what vx leaves to the system.
#include "base/variables.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

namespace vx::env {
namespace {

namespace fs = std::filesystem;

// Every source file of src/ but the table's own, by path.
std::map<std::string, std::string> readerSources() {
  std::map<std::string, std::string> sources;
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(VX_SOURCE_DIR) / "src")) {
    if (!entry.is_regular_file() || entry.path().stem() == "variables") continue;
    std::ifstream in(entry.path());
    std::ostringstream text;
    text << in.rdbuf();
    sources[entry.path().string()] = text.str();
  }
  return sources;
}

TEST(DocumentedVariables, AreReadAndAreAllThatIsRead) {
  const std::map<std::string, std::string> sources = readerSources();
  std::ifstream header(fs::path(VX_SOURCE_DIR) / "src/base/variables.h");
  std::ostringstream headerText;
  headerText << header.rdbuf();
  std::map<std::string, std::string> constantOf;  // variable name -> the constant that holds it
  const std::string table = headerText.str();
  const std::regex constant(R"re((k\w+) = "([^"]+)")re");
  for (auto m = std::sregex_iterator(table.begin(), table.end(), constant); m != std::sregex_iterator();
       ++m) {
    constantOf[(*m)[2]] = (*m)[1];
  }

  // A documented variable is read by its constant.
  std::set<std::string> documented;
  for (const Documented& entry : documentedVariables()) {
    for (const char* name : entry.names) {
      documented.insert(name);
      const std::regex use("env::" + constantOf[name] + R"(\b)");
      bool read = false;
      for (const auto& [path, text] : sources) read = read || std::regex_search(text, use);
      EXPECT_TRUE(read) << name << " is documented but nothing reads it";
    }
  }

  const std::set<std::string> leftToTheSystem = {
      "PATH", "PATHEXT", "ComSpec", "HOME", "NODE_PATH", "CURL_CA_BUNDLE", "SSL_CERT_FILE", "SSL_CERT_DIR"};
  const std::regex read(R"re(getEnv\("([^"]+)"\))re");
  for (const auto& [path, text] : sources) {
    for (auto m = std::sregex_iterator(text.begin(), text.end(), read); m != std::sregex_iterator(); ++m) {
      const std::string name = (*m)[1];
      EXPECT_TRUE(documented.contains(name) || leftToTheSystem.contains(name))
          << path << " reads " << name << ", which the manual page does not list";
    }
  }
}

}  // namespace
}  // namespace vx::env
