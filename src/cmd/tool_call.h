// The shared tool-call step: the context every tool payload carries, the request itself and
// the reports and error exits the tool commands have in common.
#pragma once

#include <chrono>

#include <string>

#include <nlohmann/json.hpp>

#include "base/writer.h"
#include "client/client.h"

namespace vx::cmd {

// Where a tool command acts: the space and the task (session) it belongs to.
struct ToolContext {
  std::string spaceRoot;
  std::string taskID;
};

// `fields` with the context added as "space_root" and "task_id".
nlohmann::json toolPayload(const ToolContext& context, nlohmann::json fields);

// What the run step of a tool command works with, besides its options and arguments.
struct ToolCall {
  Streams& io;
  client::Client& client;
  ToolContext context;
};

// `relative` below "/api/v1/".
std::string apiPath(const std::string& relative);

// The error block of a failed result on stderr, then status 1.
[[noreturn]] void exitWithErrorBlock(Streams& io, const nlohmann::json& result);

// Posts `payload` to `endpoint` and returns the successful result. Ends the process on what every
// tool command shares: a client error (its message, status 1), no result (--json pass-through or a
// null answer, status 0), and a result whose `success` is not true (the error block, status 1).
// `remoteTimeout`: how long the payload lets the service run; the request waits that and more.
// `streamed`: a text member that may be written out as it arrives (Client::Post).
nlohmann::json postTool(const ToolCall& call, const std::string& endpoint, const nlohmann::json& payload,
                        std::chrono::seconds remoteTimeout = {}, client::StreamedText* streamed = nullptr);

// The notes a reading tool (read, search, exec) leaves on stderr: its hints, then its warning.
void reportHintsAndWarning(Writer& err, const nlohmann::json& result);

// The notes a writing tool (write, patch) leaves on stderr: its warning, then its lint findings.
void reportWarningAndLint(Writer& err, const nlohmann::json& result);

}  // namespace vx::cmd
