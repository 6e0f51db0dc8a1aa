// Spaces: how a request names one, who may reach it, and the caller's relation to it.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/result.h"
#include "config.h"

namespace dev::spaces {

// A space a request works in: its name and its folder (absolute, canonical).
struct Space {
  std::string name;
  std::filesystem::path root;
};

// How a user stands to a space. `relation` is "personal", "owner", "admin", "member",
// "worker" or "other"; `role` is the role that gives the access ("owner" for the first two).
struct Standing {
  std::string relation;
  std::string role;
};

struct Listed {
  std::string name;
  std::string owner;
  Standing standing;
};

// The name of a user's personal space.
std::string personalSpaceOf(const std::string& user);

// The space name that `spaceRoot` addresses: either a bare name ("team") or an
// absolute path whose last element is the name ("/spaces/team", trailing "/" allowed).
// Fails with INVALID_ARGUMENT for anything else.
std::expected<std::string, api::ToolError> nameFromRoot(std::string_view spaceRoot);

class Registry {
 public:
  // `dataDir` must exist; each space is the folder of its name directly below it.
  Registry(config::Config config, std::filesystem::path dataDir);

  // The user owning the token `token`, sent in a header of kind `gatewayHeader`
  // (Nuvo-Token) or not (Apptoken); nullopt when the token is unknown or sent in
  // the header of the other kind.
  std::optional<std::string> userForToken(std::string_view token, bool gatewayHeader) const;

  // How `user` stands to space `name`; nullopt when the space does not exist or the user may not reach it.
  std::optional<Standing> standingOf(const std::string& user, const std::string& name) const;

  // Opens the space that `spaceRoot` addresses for `user`, creating its folder when
  // missing. Fails with INVALID_ARGUMENT (bad address), NOT_FOUND (no such space) or
  // FORBIDDEN (not reachable by this user).
  std::expected<Space, api::ToolError> open(const std::string& user, std::string_view spaceRoot) const;

  // Every space `user` can reach, sorted by name.
  std::vector<Listed> reachableBy(const std::string& user) const;

 private:
  const config::SpaceDef* declared(const std::string& name) const;
  std::optional<std::string> ownerOf(const std::string& name) const;

  config::Config config_;
  std::filesystem::path dataDir_;
};

}  // namespace dev::spaces
