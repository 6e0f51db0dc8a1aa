// The list of skill links made by `symbol_link`.
#include "selfmanage/link_record.h"

#include "base/atomic_file.h"
#include "base/fs.h"
#include "selfmanage/settings_json.h"

namespace vx::selfmanage {

namespace {

// The records of `content` other than the one of `link`; none when `content` is not a record.
ojson otherLinks(const std::string& content, const std::string& link) {
  ojson kept = ojson::array();
  auto doc = parseJson(content);
  if (!doc || !doc->is_object()) return kept;
  auto links = doc->find("links");
  if (links == doc->end() || !links->is_array()) return kept;
  for (const ojson& entry : *links) {
    if (!entry.is_object()) continue;
    auto path = entry.find("link");
    // Entries without a text "link" are dropped along with the one being replaced. Paths are
    // compared as plain text, so a match relies on recordLink storing them absolute and cleaned.
    if (path == entry.end() || !path->is_string() || path->get_ref<const std::string&>() == link) continue;
    kept.push_back(entry);
  }
  return kept;
}

}  // namespace

std::string linkRecordPath(const std::string& home) {
  return joinPath(home, {".config", "vx", "links.json"});
}

Status recordLink(const std::string& recordPath, const std::string& symlinkPath,
                  const std::string& settingsPath, const std::string& sharedSettingsPath) {
  auto link = absPath(symlinkPath);
  if (!link) return std::unexpected(link.error());
  auto content = readFileIfExists(recordPath);
  ojson links = otherLinks(content && *content ? **content : "", *link);
  ojson entry = ojson{{"link", *link}, {"settings", settingsPath}};
  if (!sharedSettingsPath.empty()) entry["sharedSettings"] = sharedSettingsPath;
  links.push_back(std::move(entry));
  ojson doc = ojson::object();
  appendMember(doc, "links", std::move(links));
  if (auto made = mkdirAll(dirOf(recordPath), 0700); !made) return made;
  return replaceFileAtomically(recordPath, dumpJson(doc) + "\n", 0600);
}

}  // namespace vx::selfmanage
