// The agent host's hook events.
#include "host_events.h"

#include <nlohmann/json.hpp>

namespace vx::test {

std::string hostSessionStartEvent(const std::string& sessionId) {
  // `ordered_json` writes keys in the order given here; the plain `json` type would sort them by
  // name.
  return nlohmann::ordered_json{{"session_id", sessionId},
                                {"transcript_path", "/home/dev/.claude/projects/-work-vx/s.jsonl"},
                                {"cwd", "/work/vx"},
                                {"hook_event_name", "SessionStart"},
                                {"source", "startup"}}
      .dump();
}

std::string hostPreToolUseEvent(const std::string& command) {
  // `dump` escapes quotes and line feeds in `command`, so any shell text can be passed as it is.
  return nlohmann::ordered_json{
      {"session_id", "0b6a3c1e-5d2f-4c8e-9a7b-2f1d3e4c5b6a"},
      {"transcript_path", "/home/dev/.claude/projects/-work-vx/0b6a3c1e.jsonl"},
      {"cwd", "/work/vx"},
      {"permission_mode", "default"},
      {"hook_event_name", "PreToolUse"},
      {"tool_name", "Bash"},
      {"tool_input", {{"command", command}, {"description", "Run a command"}}},
  }
      .dump();
}

std::string permissionDecision(const RunResult& r) {
  // With `false` as the last argument, text that is not JSON gives a discarded value instead of an
  // exception. That value is no object, so empty or plain output also ends as "no decision".
  const auto out = nlohmann::json::parse(r.out, nullptr, false);
  if (!out.is_object() || !out.contains("hookSpecificOutput")) return "";
  return out["hookSpecificOutput"].value("permissionDecision", "");
}

}  // namespace vx::test
