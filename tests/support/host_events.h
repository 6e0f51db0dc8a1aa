// The agent host's hook events as it writes them on a hook's standard input, and what a
// PreToolUse hook answers.
#pragma once

#include <string>

#include "run_vx.h"

namespace vx::test {

// SessionStart, and PreToolUse of the host's shell tool for `command`, keys in the host's order.
// The session's paths hold "vx", as a user's often do, so a hook must look past them.
std::string hostSessionStartEvent(const std::string& sessionId);
std::string hostPreToolUseEvent(const std::string& command);

// The permission decision of a PreToolUse hook's output ("ask", "deny", …); empty when it gives
// none.
std::string permissionDecision(const RunResult& r);

}  // namespace vx::test
