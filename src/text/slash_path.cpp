// Lexical work on slash-separated paths.
#include "text/slash_path.h"

namespace vx::text {

std::string cleanSlashPath(std::string_view p) {
  if (p.empty()) return ".";
  const bool rooted = p.front() == '/';
  const size_t n = p.size();
  std::string out;
  size_t r = 0;
  // Length of `out` that a ".." may not back into: the root, or ".." elements already kept.
  size_t dotdot = 0;
  if (rooted) {
    out += '/';
    r = dotdot = 1;
  }
  while (r < n) {
    if (p[r] == '/') {
      ++r;
    } else if (p[r] == '.' && (r + 1 == n || p[r + 1] == '/')) {
      ++r;
    } else if (p[r] == '.' && p[r + 1] == '.' && (r + 2 == n || p[r + 2] == '/')) {
      // A lone final "." was taken by the branch above, so p[r + 1] is in range when tested here.
      r += 2;
      if (out.size() > dotdot) {
        size_t w = out.size() - 1;
        while (w > dotdot && out[w] != '/') --w;
        // Cuts the separator along with the element: "a/b" becomes "a". With "../a", `dotdot` is
        // 2, so the scan stops there and ".." stays.
        out.resize(w);
      } else if (!rooted) {
        if (!out.empty()) out += '/';
        out += "..";
        dotdot = out.size();
      }
    } else {
      // A rooted `out` of size 1 is just "/", which already separates.
      if ((rooted && out.size() != 1) || (!rooted && !out.empty())) out += '/';
      for (; r < n && p[r] != '/'; ++r) out += p[r];
    }
  }
  return out.empty() ? "." : out;
}

std::string_view lastPathElement(std::string_view path) {
  const size_t at = path.find_last_of("/\\");
  // A trailing separator gives an empty view: "a/b/" yields "". The result points into the
  // caller's text, which must outlive it.
  return at == std::string_view::npos ? path : path.substr(at + 1);
}

}  // namespace vx::text
