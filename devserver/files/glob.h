// Shell-style file name patterns for search's file_glob.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dev::files {

// A compiled file pattern. `*` matches within one path element, `**` across elements
// ("a/**/b" also matches "a/b"), `?` one character, `[abc]`, `[a-z]` and `[!a]` one
// character of a class, and `{x,y}` either alternative. A pattern without "/" is
// matched against the file name alone, one with "/" against the whole relative path.
class Glob {
 public:
  explicit Glob(std::string_view pattern);
  bool matches(std::string_view relPath) const;

 private:
  std::vector<std::string> alternatives_;
  bool wholePath_ = false;
};

}  // namespace dev::files
