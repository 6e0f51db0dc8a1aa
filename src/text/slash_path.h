// Lexical work on slash-separated paths: cleaning paths inside a space, naming a path's last element.
#pragma once

#include <string>
#include <string_view>

namespace vx::text {

// The usual Clean rules: runs of "/" become one, "." elements go, ".." removes the element
// before it (a leading ".." of a relative path stays; ".." at the root is dropped), a trailing
// "/" goes, and an empty result becomes ".". The backslash is an ordinary character.
std::string cleanSlashPath(std::string_view p);

// What follows the last "/" or "\\" of `path` (all of it when it has neither): the file a local path
// names on any of vx's platforms. On POSIX a backslash may be part of a name, but a path that has
// one is written for Windows far more often than it names such a file.
std::string_view lastPathElement(std::string_view path);

}  // namespace vx::text
