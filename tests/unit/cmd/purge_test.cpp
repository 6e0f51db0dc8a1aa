// The completion words of `purge`.
#include <gtest/gtest.h>

#include "cli/command.h"
#include "cmd/root.h"
#include "cmd/session.h"
#include "config/agents.h"

namespace vx::cmd {
namespace {

// Completion offers only words that purge takes as agent aliases.
TEST(PurgeCompletion, EveryWordNamesAnAgent) {
  Session session;
  cli::Command root;
  buildCommandTree(root, session, "vx");
  const cli::Command* purge = root.findCommand("purge");
  ASSERT_NE(purge, nullptr);
  ASSERT_EQ(purge->argCompletion, cli::Completion::Choices);
  ASSERT_FALSE(purge->argChoices.empty());
  for (const std::string& word : purge->argChoices) {
    EXPECT_NE(config::skillDirNameForAgent(word), "") << word;
  }
}

}  // namespace
}  // namespace vx::cmd
