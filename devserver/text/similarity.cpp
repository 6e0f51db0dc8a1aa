// Text likeness by character pairs.
#include "text/similarity.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <vector>

namespace dev::text {

// Normalizes spacing and scores how alike two texts are by their adjacent byte pairs. likeness
// does not squeeze its input, so spacing counts unless the caller removes it first.
std::string squeezeSpaces(std::string_view text) {
  std::string out;
  bool pendingSpace = false;
  for (unsigned char c : text) {
    if (std::isspace(c)) {
      // Held back until another character follows, which trims both ends.
      pendingSpace = !out.empty();
      continue;
    }
    if (pendingSpace) out += ' ';
    pendingSpace = false;
    out += static_cast<char>(c);
  }
  return out;
}

namespace {

std::vector<uint16_t> pairsOf(std::string_view s) {
  std::vector<uint16_t> pairs;
  for (size_t i = 0; i + 1 < s.size(); ++i) {
    pairs.push_back(
        static_cast<uint16_t>(static_cast<unsigned char>(s[i]) << 8 | static_cast<unsigned char>(s[i + 1])));
  }
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

}  // namespace

double likeness(std::string_view a, std::string_view b) {
  // Also settles equal texts too short to have a pair.
  if (a == b) return 1;
  std::vector<uint16_t> pa = pairsOf(a), pb = pairsOf(b);
  if (pa.empty() || pb.empty()) return 0;
  size_t common = 0;
  // Merges the two sorted lists, matching each pair once: "aaa" and "aa" share one of 2 + 1 pairs,
  // giving 2/3.
  for (size_t i = 0, j = 0; i < pa.size() && j < pb.size();) {
    if (pa[i] == pb[j]) {
      ++common, ++i, ++j;
    } else if (pa[i] < pb[j]) {
      ++i;
    } else {
      ++j;
    }
  }
  return 2.0 * static_cast<double>(common) / static_cast<double>(pa.size() + pb.size());
}

}  // namespace dev::text
