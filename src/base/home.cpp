// The home directory and the skill folder layout.
#include "base/home.h"

#include "base/env.h"
#include "base/fs.h"
#include "base/home_account.h"
#include "base/variables.h"

namespace vx {

Result<std::string> HomeDir() {
  if (std::string profile = getEnv(env::kUserProfile); !profile.empty()) return profile;
  if (std::string home = accountHome(); !home.empty()) return home;
  if (std::string home = getEnv("HOME"); !home.empty()) return home;
  return fail("$HOME is not defined");
}

std::string skillsRoot(const std::string& home) { return joinPath(home, {".agents", "skills"}); }

std::string skillDir(const std::string& home, std::string_view name) {
  return joinPath(home, {".agents", "skills", name});
}

}  // namespace vx
