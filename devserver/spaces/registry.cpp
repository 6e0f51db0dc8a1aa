// Space addressing and membership.
#include "spaces/registry.h"

#include <algorithm>
#include <set>
#include <system_error>

#include <fmt/format.h>

namespace dev::spaces {

namespace fs = std::filesystem;

// Turns the space root of a request into a space name, decides from the configuration whether a
// user may reach that space, and yields its folder. open runs the whole chain: nameFromRoot for
// the name, ownerOf for existence, standingOf for access, and only then the disk. reachableBy
// passes its candidate names through the same standingOf, so a listing and an open apply one
// access rule. The configuration and the data folder are set at construction and only read
// afterwards.
std::string personalSpaceOf(const std::string& user) { return "nuvo-" + user; }

std::expected<std::string, api::ToolError> nameFromRoot(std::string_view spaceRoot) {
  std::string root(spaceRoot);
  // Done before the absolute test, so "\spaces\team" counts as absolute too.
  std::replace(root.begin(), root.end(), '\\', '/');
  const bool absolute = root.starts_with("/");
  while (root.size() > 1 && root.ends_with("/")) root.pop_back();
  // Only the last element counts: "/spaces/team/" loses its trailing slash and gives "team", and
  // the folders before it are not compared with anything. A relative "a/team" is judged whole.
  std::string name = absolute ? root.substr(root.rfind('/') + 1) : root;
  if (!config::isValidSpaceName(name)) {
    return std::unexpected(api::ToolError{
        api::kInvalidArgument,
        fmt::format("space root \"{}\" is neither a space name nor an absolute path ending in one",
                    spaceRoot),
        {{"hint", "pass a bare space name such as team, or a path such as /spaces/team"}}});
  }
  return name;
}

Registry::Registry(config::Config config, fs::path dataDir)
    : config_(std::move(config)), dataDir_(std::move(dataDir)) {}

std::optional<std::string> Registry::userForToken(std::string_view token, bool gatewayHeader) const {
  // Refused before the search, so an empty entry in a user's token list can never match.
  if (token.empty()) return std::nullopt;
  for (const config::User& u : config_.users) {
    const auto& tokens = gatewayHeader ? u.gatewayKeys : u.appTokens;
    if (std::find(tokens.begin(), tokens.end(), token) != tokens.end()) return u.name;
  }
  return std::nullopt;
}

// The pointer leads into config_, so it must not outlive the registry.
const config::SpaceDef* Registry::declared(const std::string& name) const {
  auto it = std::find_if(config_.spaces.begin(), config_.spaces.end(),
                         [&](const config::SpaceDef& s) { return s.name == name; });
  return it == config_.spaces.end() ? nullptr : &*it;
}

// The order sets precedence: a declared space keeps its configured owner even when its name has
// the form of a personal space.
std::optional<std::string> Registry::ownerOf(const std::string& name) const {
  if (const config::SpaceDef* def = declared(name)) return def->owner;
  for (const config::User& u : config_.users) {
    if (personalSpaceOf(u.name) == name) return u.name;
  }
  // With this set every remaining name has an owner, so open no longer answers NOT_FOUND.
  if (config_.openSpacesOwner) return *config_.openSpacesOwner;
  return std::nullopt;
}

std::optional<Standing> Registry::standingOf(const std::string& user, const std::string& name) const {
  std::optional<std::string> owner = ownerOf(name);
  if (!owner) return std::nullopt;
  // Tested before plain ownership, so a user's own personal space reads "personal" rather than
  // "owner".
  if (name == personalSpaceOf(user)) return Standing{"personal", "owner"};
  if (*owner == user) return Standing{"owner", "owner"};
  if (const config::SpaceDef* def = declared(name)) {
    for (const config::Member& m : def->members) {
      if (m.user == user) return Standing{m.role, m.role};
    }
    // Comes after the member list, so a listed member of a public space keeps the role given
    // there.
    if (def->isPublic) return Standing{"other", ""};
  }
  return std::nullopt;
}

std::expected<Space, api::ToolError> Registry::open(const std::string& user,
                                                    std::string_view spaceRoot) const {
  if (spaceRoot.empty())
    return std::unexpected(api::ToolError{api::kInvalidArgument, "space_root is required"});
  auto name = nameFromRoot(spaceRoot);
  if (!name) return std::unexpected(name.error());
  if (!ownerOf(*name)) {
    return std::unexpected(api::ToolError{api::kNotFound,
                                          fmt::format("space {} does not exist", *name),
                                          {{"hint", "list the spaces you can reach with `vx list`"}}});
  }
  if (!standingOf(user, *name)) {
    return std::unexpected(
        api::ToolError{api::kForbidden, fmt::format("user {} may not reach space {}", user, *name)});
  }
  const fs::path folder = dataDir_ / *name;
  std::error_code ec;
  fs::create_directories(folder, ec);
  // This call overwrites ec, so a failed creation shows up here as a folder that cannot be
  // resolved, or below as something that is not a folder.
  fs::path root = fs::canonical(folder, ec);
  if (ec || !fs::is_directory(root)) {
    return std::unexpected(
        api::ToolError{api::kInternal, fmt::format("cannot open the folder of space {}", *name)});
  }
  return Space{*name, root};
}

std::vector<Listed> Registry::reachableBy(const std::string& user) const {
  // The set sorts the names and merges one that is both declared and found on disk.
  std::set<std::string> names;
  for (const config::SpaceDef& s : config_.spaces) names.insert(s.name);
  names.insert(personalSpaceOf(user));
  // Spaces open to this owner are not declared anywhere, so their folders are the only record of
  // them.
  if (config_.openSpacesOwner) {
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(dataDir_, ec)) {
      const std::string name = e.path().filename().string();
      if (e.is_directory() && config::isValidSpaceName(name)) names.insert(name);
    }
  }
  std::vector<Listed> out;
  for (const std::string& name : names) {
    // Drops what the user may not reach, such as another configured user's personal folder found
    // by the scan.
    if (auto standing = standingOf(user, name)) out.push_back({name, ownerOf(name).value_or(""), *standing});
  }
  return out;
}

}  // namespace dev::spaces
