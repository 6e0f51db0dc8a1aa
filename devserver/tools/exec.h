// The exec endpoints: tools/execute/command and tools/execute/code, run inside the space folder.
#pragma once

#include <nlohmann/json.hpp>

#include "spaces/registry.h"

namespace dev::tools {

// tools/execute/command. Payload: `command` (run by /bin/sh -c), `workdir` (a folder
// inside the space, default its root), `timeout` (seconds, 1 to 3600, default 30),
// `exec_intent` ("read", "write" or "delete"; recorded, not enforced).
// Answers `stdout`, `stderr`, `exit_code`, `timed_out`, `duration_ms`. A run that
// outlasts its time-out has its process group killed and answers exit code 124 with a warning.
nlohmann::json executeCommand(const spaces::Space& space, const nlohmann::json& body);

// tools/execute/code. Payload: `code`, `language` ("python", "js" or "bash", and the
// aliases py, python3, javascript, node, sh), `timeout`, `exec_intent`. The code is fed
// to the interpreter on its standard input, in the space folder. Answers as executeCommand.
nlohmann::json executeCode(const spaces::Space& space, const nlohmann::json& body);

}  // namespace dev::tools
