// A home of its own for configuration tests, with no platform variables, so only the file speaks.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "run_vx.h"
#include "scoped_env.h"

namespace vx::config {

class ConfigHome : public ::testing::Test {
 protected:
  test::TempDir home;
  test::ScopedEnv env{{"USERPROFILE", home.path().string()},
                      {"nuvo_space_token", std::nullopt},
                      {"NUVO_SPACE_TOKEN", std::nullopt},
                      {"nuvo_space_env", std::nullopt},
                      {"NUVO_SPACE_ENV", std::nullopt}};

  void credentials(const std::string& content) { home.write(".config/vx/credentials", content); }
};

}  // namespace vx::config
