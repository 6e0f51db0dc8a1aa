// What the skill link asks of the platform: directory links.
#pragma once

#include <string>

#include "base/error.h"

namespace vx::selfmanage {

// True only when nothing is at `path` (links followed); any other trouble is for later.
bool isAbsent(const std::string& path);

// What is at `path` itself, a link not followed.
enum class EntryKind { Nothing, Link, Other };
EntryKind entryKind(const std::string& path);

// Removes the link at `path`: "remove <path>: <cause>".
Status removeLink(const std::string& path);

// Makes `linkPath` a directory link to `target`: "symlink <target> <linkPath>: <cause>".
Status makeDirectoryLink(const std::string& target, const std::string& linkPath);

}  // namespace vx::selfmanage
