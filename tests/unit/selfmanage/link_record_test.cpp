// The record of the links `symbol_link` made, which the removal script reads.
#include "selfmanage/link_record.h"

#include <filesystem>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "run_vx.h"

namespace vx::selfmanage {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

TEST(RecordLink, OneEntryPerLinkAbsoluteAndOwnerOnly) {
  TempDir dir;
  const fs::path home = fs::canonical(dir.path());
  const std::string record = linkRecordPath(home.string());
  EXPECT_EQ(record, (home / ".config/vx/links.json").string());

  const fs::path cwd = fs::current_path();
  fs::current_path(home);
  ASSERT_TRUE(recordLink(record, "p/.claude/skills/vx", "/p/.claude/settings.json"));
  fs::current_path(cwd);
  ASSERT_TRUE(recordLink(record, "/q/skills/vx", ""));
  // Made again: the old record of the link is replaced, the others stay in their order.
  ASSERT_TRUE(recordLink(record, (home / "p/.claude/skills/vx").string(), "/elsewhere/settings.json"));

  EXPECT_EQ(nlohmann::json::parse(test::readFile(record)),
            nlohmann::json::parse(R"({"links": [{"link": "/q/skills/vx", "settings": ""},
                                                {"link": ")" +
                                  (home / "p/.claude/skills/vx").string() +
                                  R"(", "settings": "/elsewhere/settings.json"}]})"));
  EXPECT_EQ(fs::status(record).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST(RecordLink, ARecordOfAnotherShapeStartsAfresh) {
  TempDir dir;
  const std::string record = (fs::canonical(dir.path()) / "links.json").string();
  for (const char* content : {"", "not json", "[]", R"({"links": {}})", R"({"links": [1, {"link": 2}]})"}) {
    SCOPED_TRACE(content);
    dir.write("links.json", content);
    ASSERT_TRUE(recordLink(record, "/a/vx", "/a/settings.json"));
    EXPECT_EQ(nlohmann::json::parse(test::readFile(record)),
              nlohmann::json::parse(R"({"links": [{"link": "/a/vx", "settings": "/a/settings.json"}]})"));
  }
}

}  // namespace
}  // namespace vx::selfmanage
