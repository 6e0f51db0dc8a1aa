// File name patterns.
#include "files/glob.h"

namespace dev::files {

namespace {

// Expansions beyond this are dropped: a pattern is typed by a person, not generated.
constexpr size_t kMaxAlternatives = 256;

// Finds the first "{...}" with a top-level comma and expands it, recursively.
void expandBraces(const std::string& pattern, std::vector<std::string>& out) {
  if (out.size() >= kMaxAlternatives) return;
  for (size_t open = pattern.find('{'); open != std::string::npos; open = pattern.find('{', open + 1)) {
    int depth = 0;
    std::vector<size_t> commas;
    size_t close = std::string::npos;
    for (size_t i = open; i < pattern.size() && close == std::string::npos; ++i) {
      if (pattern[i] == '{') ++depth;
      if (pattern[i] == '}' && --depth == 0) close = i;
      if (pattern[i] == ',' && depth == 1) commas.push_back(i);
    }
    if (close == std::string::npos) break;
    if (commas.empty()) continue;
    commas.push_back(close);
    size_t start = open + 1;
    for (size_t comma : commas) {
      expandBraces(pattern.substr(0, open) + pattern.substr(start, comma - start) + pattern.substr(close + 1),
                   out);
      start = comma + 1;
    }
    return;
  }
  out.push_back(pattern);
}

// Matches one character class at the start of `p` ("[...]") against `c`. Answers the
// length of the class, or 0 when `p` holds no complete class.
size_t matchClass(std::string_view p, char c, bool& matched) {
  size_t i = 1;
  const bool negate = i < p.size() && (p[i] == '!' || p[i] == '^');
  if (negate) ++i;
  bool hit = false;
  const size_t first = i;
  for (; i < p.size() && (p[i] != ']' || i == first); ++i) {
    if (i + 2 < p.size() && p[i + 1] == '-' && p[i + 2] != ']') {
      hit = hit || (p[i] <= c && c <= p[i + 2]);
      i += 2;
    } else {
      hit = hit || p[i] == c;
    }
  }
  if (i >= p.size()) return 0;
  matched = hit != negate && c != '/';
  return i + 1;
}

// Whether `s` matches the pattern `p` (no braces), "/" being matched only literally.
bool globMatch(std::string_view p, std::string_view s) {
  while (!p.empty()) {
    if (p.starts_with("**")) {
      std::string_view rest = p.substr(2);
      if (rest.starts_with('/') && globMatch(rest.substr(1), s)) return true;
      for (size_t i = 0; i <= s.size(); ++i) {
        if (globMatch(rest, s.substr(i))) return true;
      }
      return false;
    }
    if (p[0] == '*') {
      std::string_view rest = p.substr(1);
      for (size_t i = 0; i <= s.size(); ++i) {
        if (globMatch(rest, s.substr(i))) return true;
        if (i < s.size() && s[i] == '/') break;
      }
      return false;
    }
    if (s.empty()) return false;
    if (p[0] == '?') {
      if (s[0] == '/') return false;
      p.remove_prefix(1);
      s.remove_prefix(1);
      continue;
    }
    if (p[0] == '[') {
      bool matched = false;
      if (size_t len = matchClass(p, s[0], matched)) {
        if (!matched) return false;
        p.remove_prefix(len);
        s.remove_prefix(1);
        continue;
      }
    }
    if (p[0] == '\\' && p.size() > 1) p.remove_prefix(1);
    if (p[0] != s[0]) return false;
    p.remove_prefix(1);
    s.remove_prefix(1);
  }
  return s.empty();
}

}  // namespace

Glob::Glob(std::string_view pattern) : wholePath_(pattern.find('/') != std::string_view::npos) {
  expandBraces(std::string(pattern), alternatives_);
}

bool Glob::matches(std::string_view relPath) const {
  std::string_view subject = relPath;
  if (!wholePath_) {
    size_t slash = relPath.rfind('/');
    if (slash != std::string_view::npos) subject = relPath.substr(slash + 1);
  }
  for (const std::string& alt : alternatives_) {
    if (globMatch(alt, subject)) return true;
  }
  return false;
}

}  // namespace dev::files
