// Fixture for command tests: a temporary home with stored credentials, a loopback server that
// checks at teardown that every stub was reached, and runVx() that runs a command against it.
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "loopback_server.h"
#include "run_in_process.h"
#include "run_vx.h"

namespace vx::test {

class VxE2E : public ::testing::Test {
 protected:
  TempDir home;
  LoopbackServer server;
  std::string token = "app-token-1";

  void SetUp() override { writeCredentials(home.path(), token); }
  void TearDown() override { server.verify(); }

  // Runs vx in this process with the task id, space root and base URL of the fixture in the
  // environment (VX_TASK_ID=t1, VX_SPACE_ROOT=team, VX_BASE_URL=the loopback server), plus `env`.
  RunResult runVx(const std::vector<std::string>& args, RunOptions options = {}) {
    return runInProcess(home.path(), args, withContext(std::move(options)));
  }

  // The same as a child process running the built vx, for what only a process shows.
  RunResult runVxProcess(const std::vector<std::string>& args, RunOptions options = {}) {
    return runProgram(home.path(), args, withContext(std::move(options)));
  }

  std::map<std::string, std::string> contextEnv() const {
    return {{"VX_TASK_ID", "t1"}, {"VX_SPACE_ROOT", "team"}, {"VX_BASE_URL", server.url()}};
  }

  // The decoded JSON body of the only request the server received.
  nlohmann::json onlyPayload() const {
    auto reqs = server.requests();
    EXPECT_EQ(reqs.size(), 1u);
    return reqs.empty() ? nlohmann::json() : nlohmann::json::parse(reqs.back().body);
  }

 private:
  RunOptions withContext(RunOptions options) const {
    for (const auto& [k, v] : contextEnv()) options.env.emplace(k, v);
    return options;
  }
};

}  // namespace vx::test
