// vx's hook over any shell command line, read with the real command tree: it either passes
// silently or prints one "ask" decision, always with status 0 and nothing on standard error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "base/exit.h"
#include "base/writer.h"
#include "cmd/root.h"

// The input is the shell command of a PreToolUse event.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string command(reinterpret_cast<const char*>(data), size);
  std::istringstream in(nlohmann::json{{"tool_input", {{"command", command}}}}.dump(
      -1, ' ', false, nlohmann::json::error_handler_t::replace));
  vx::StringWriter out, err;
  vx::Streams io{out, err, in};
  try {
    vx::cmd::Execute({"vx", "hook-pre-tool-use"}, io);
  } catch (const vx::ExitRequest&) {
    std::abort();
  }
  if (!err.text().empty()) std::abort();
  if (out.text().empty()) return 0;
  const auto decision = nlohmann::json::parse(out.text(), nullptr, false);
  if (decision.value("/hookSpecificOutput/permissionDecision"_json_pointer, "") != "ask") std::abort();
  return 0;
}
