// What starting a child takes on every system.
#include "base/process_env.h"

#include <map>

namespace vx {

std::vector<std::string> withoutDuplicateNames(const std::vector<std::string>& env,
                                               std::string (*nameOf)(const std::string&)) {
  std::map<std::string, size_t> last;
  for (size_t i = 0; i < env.size(); ++i) last[nameOf(env[i])] = i;
  std::vector<std::string> out;
  for (size_t i = 0; i < env.size(); ++i) {
    if (last[nameOf(env[i])] == i) out.push_back(env[i]);
  }
  return out;
}

}  // namespace vx
