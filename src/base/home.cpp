// The home directory and the skill folder layout.
#include "base/home.h"

#include <fmt/format.h>

#include "base/env.h"
#include "base/fs.h"
#include "base/home_account.h"
#include "base/variables.h"

namespace vx {

namespace {

// `home`, taken from `source`, when it is a folder's full path; a relative one would name a
// different folder in every working directory.
Result<std::string> absoluteHome(std::string home, std::string_view source) {
  if (!pathFromUtf8(home).is_absolute()) {
    return fail(fmt::format("home directory \"{}\" ({}) is not an absolute path", home, source));
  }
  return home;
}

}  // namespace

Result<std::string> HomeDir() {
  if (std::string profile = getEnv(env::kUserProfile); !profile.empty()) {
    return absoluteHome(std::move(profile), env::kUserProfile);
  }
#ifndef _WIN32
  if (std::string home = getEnv("HOME"); !home.empty()) return absoluteHome(std::move(home), "HOME");
#endif
  if (std::string home = accountHome(); !home.empty())
    return absoluteHome(std::move(home), "the account record");
  return fail("$HOME is not defined");
}

std::string skillsRoot(const std::string& home) { return joinPath(home, {".agents", "skills"}); }

std::string skillDir(const std::string& home, std::string_view name) {
  return joinPath(home, {".agents", "skills", name});
}

}  // namespace vx
