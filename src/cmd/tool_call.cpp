// The shared tool-call step: payload context, the request, reports and error exits.
#include "cmd/tool_call.h"

#include "base/exit.h"
#include "config/environment.h"
#include "render/render.h"
#include "result/fields.h"

namespace vx::cmd {

namespace {

// Reports an error returned by the client ("<message>\n" on stderr) and ends with status 1.
[[noreturn]] void failRequest(Streams& io, const Error& error) {
  io.err.write(error.message + "\n");
  exitProcess(ExitStatus::Failed);
}

}  // namespace

// The context is written last, so it replaces any space_root or task_id already in `fields`.
nlohmann::json toolPayload(const ToolContext& context, nlohmann::json fields) {
  fields["space_root"] = context.spaceRoot;
  fields["task_id"] = context.taskID;
  return fields;
}

std::string apiPath(const std::string& relative) { return config::APIRelativePath(relative); }

void exitWithErrorBlock(Streams& io, const nlohmann::json& result) {
  render::Error(io.err, result);
  exitProcess(ExitStatus::Failed);
}

nlohmann::json postTool(const ToolCall& call, const std::string& endpoint, const nlohmann::json& payload,
                        std::chrono::seconds remoteTimeout, client::StreamedText* streamed) {
  // The checks below depend on their order: the answer may be read only once it is known to hold
  // no error, and its result only once there is one.
  auto answer = call.client.Post(apiPath(endpoint), payload, remoteTimeout, streamed);
  if (!answer) failRequest(call.io, answer.error());
  // With --json this ends the run before the caller's rendering, so callers need no case of their
  // own for it.
  if (!answer->hasResult()) exitProcess(ExitStatus::Ok);
  nlohmann::json& result = answer->result;
  if (!result::isTrue(result, "success")) exitWithErrorBlock(call.io, result);
  // `result` is a reference into the answer, so a plain return would copy it, file content
  // included; the move avoids that.
  return std::move(result);
}

void reportHintsAndWarning(Writer& err, const nlohmann::json& result) {
  render::Hints(err, result);
  render::Warning(err, result);
}

void reportWarningAndLint(Writer& err, const nlohmann::json& result) {
  render::Warning(err, result);
  render::Lint(err, result);
}

}  // namespace vx::cmd
