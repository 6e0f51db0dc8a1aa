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
  EXPECT_EQ(record, test::nativePath(home / ".config/vx/links.json"));

  const std::string p = test::nativePath(home / "p/.claude/skills/vx");
  const std::string q = test::nativePath(home / "q/skills/vx");
  {
    const test::WorkingFolder here(home);
    ASSERT_TRUE(recordLink(record, "p/.claude/skills/vx", "/p/.claude/settings.json", ""));
  }
  ASSERT_TRUE(recordLink(record, q, "", ""));
  // Made again: the old record of the link is replaced, the others stay in their order.
  ASSERT_TRUE(recordLink(record, (home / "p/.claude/skills/vx").string(), "/p/.claude/settings.local.json",
                         "/p/.claude/settings.json"));

  const nlohmann::json want = {{"links",
                                {{{"link", q}, {"settings", ""}},
                                 {{"link", p},
                                  {"settings", "/p/.claude/settings.local.json"},
                                  {"sharedSettings", "/p/.claude/settings.json"}}}}};
  EXPECT_EQ(nlohmann::json::parse(test::readFile(record)), want);
#ifndef _WIN32  // Windows keeps no mode bits; its owner-only access list is checked with the atomic file
  EXPECT_EQ(fs::status(record).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
#endif
}

TEST(RecordLink, ARecordOfAnotherShapeStartsAfresh) {
  TempDir dir;
  const fs::path home = fs::canonical(dir.path());
  const std::string record = test::nativePath(home / "links.json");
  const std::string link = test::nativePath(home / "a/vx");
  const nlohmann::json want = {{"links", {{{"link", link}, {"settings", "/a/settings.json"}}}}};
  for (const char* content : {"", "not json", "[]", R"({"links": {}})", R"({"links": [1, {"link": 2}]})"}) {
    SCOPED_TRACE(content);
    dir.write("links.json", content);
    ASSERT_TRUE(recordLink(record, link, "/a/settings.json", ""));
    EXPECT_EQ(nlohmann::json::parse(test::readFile(record)), want);
  }
}

}  // namespace
}  // namespace vx::selfmanage
