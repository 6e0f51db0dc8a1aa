// The names of an atomic replacement's temporary files.
#include "base/atomic_file_names.h"

namespace vx {

// Built by appending: g++ 12 misjudges the size of an insert at the front of a string
// ("." + name) at -O3 and warns of an overflow that cannot happen.
std::string temporaryPrefix(std::string_view name) {
  std::string prefix = ".";
  prefix.append(name).append(".tmp-");
  return prefix;
}

bool isTemporaryName(std::string_view entry, std::string_view prefix) {
  if (entry.size() != prefix.size() + kTemporaryRandomLength || !entry.starts_with(prefix)) return false;
  for (char c : entry.substr(prefix.size())) {
    if (!(c >= '0' && c <= '9') && !(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z')) return false;
  }
  return true;
}

}  // namespace vx
