// The space listing endpoint, GET tools/spaces.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "spaces/registry.h"

namespace dev::tools {

// GET tools/spaces, optionally `?relation=`. Answers `columns` ["NAME", "OWNER",
// "RELATION", "ROLE"] and one row per space `user` can reach, sorted by name; with
// `relation` only the rows of that relation. An unknown relation fails with INVALID_ARGUMENT.
nlohmann::json listSpaces(const spaces::Registry& registry, const std::string& user,
                          const std::string& relation);

}  // namespace dev::tools
