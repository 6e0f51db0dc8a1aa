// Listing the spaces a user can reach.
#include "tools/spaces.h"

#include <set>

#include <fmt/format.h>

namespace dev::tools {

using nlohmann::json;

// Builds a table of the spaces a user can reach, optionally narrowed to one relation. The relation
// is checked against a fixed set first, so a misspelt one is an error and not an empty table.
json listSpaces(const spaces::Registry& registry, const std::string& user, const std::string& relation) {
  static const std::set<std::string> kRelations = {"personal", "owner", "admin", "member", "worker", "other"};
  if (!relation.empty() && !kRelations.contains(relation)) {
    return api::failureResult(
        {api::kInvalidArgument,
         fmt::format("relation must be one of personal, owner, admin, member, worker, other; not \"{}\"",
                     relation)});
  }
  json rows = json::array();
  for (const spaces::Listed& s : registry.reachableBy(user)) {
    if (!relation.empty() && s.standing.relation != relation) continue;
    // The cells must stay in the order of `columns` below, since nothing else ties them together.
    rows.push_back({s.name, s.owner, s.standing.relation, s.standing.role});
  }
  json r = api::successResult();
  r["columns"] = {"NAME", "OWNER", "RELATION", "ROLE"};
  r["rows"] = rows;
  r["total"] = rows.size();
  return r;
}

}  // namespace dev::tools
