// Lexical cleaning of slash-separated paths inside a space.
#pragma once

#include <string>
#include <string_view>

namespace vx::text {

// The usual Clean rules: runs of "/" become one, "." elements go, ".." removes the element
// before it (a leading ".." of a relative path stays; ".." at the root is dropped), a trailing
// "/" goes, and an empty result becomes ".". The backslash is an ordinary character.
std::string cleanSlashPath(std::string_view p);

}  // namespace vx::text
