// What the skill link asks of the platform: directory links.
#pragma once

#include <string>

#include "base/error.h"

namespace vx::selfmanage {

// True only when nothing is at `path` (links followed); any other trouble is for later.
bool isAbsent(const std::string& path);

// What is at `path` itself, a link not followed. A symbolic link, to anything, is a Link; so is,
// on Windows, a junction to `skillFolder`, the link makeDirectoryLink makes where the system
// refuses a symbolic one. Any other junction is another tool's: Other.
enum class EntryKind { Nothing, Link, Other };
EntryKind entryKind(const std::string& path, const std::string& skillFolder);

// Removes the link at `path`: "remove <path>: <cause>".
Status removeLink(const std::string& path);

// Makes `linkPath` a directory link to `target`: a symbolic link, or on Windows, when the system
// refuses the user the privilege for one (developer mode off, not elevated: the default), a
// junction, which needs none. Fails with "symlink <target> <linkPath>: <cause>", or after a
// refused link with "junction <target> <linkPath>: <cause>".
Status makeDirectoryLink(const std::string& target, const std::string& linkPath);

}  // namespace vx::selfmanage
