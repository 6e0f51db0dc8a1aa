// The command shell: the root command, global options, context checks and the shared client.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/writer.h"
#include "cli/command.h"
#include "client/client.h"

namespace vx::cmd {

inline constexpr const char* Version = VX_VERSION;

// Process-wide option values shared by every command.
extern std::string baseURL;
extern std::string spaceRoot;
extern std::string taskID;
extern bool jsonOutput;
// The one service client; set by the auth step.
extern std::unique_ptr<client::Client> api;

extern cli::Command rootCmd;

// Runs vx on `args` (args[0] is the program path as invoked) and ends through an exit request
// when the status is not 0.
void Execute(const std::vector<std::string>& args, Streams& io);

// The auth step: token, base URL and the shared client. Ends the process with status 3 and the
// sign-in hint when no credentials are stored.
void ensureAuth(Streams& io);

// `relative` below "/api/v1/".
std::string apiPath(const std::string& relative);

// The error block of a failed result on stderr, then status 1.
[[noreturn]] void fail(Streams& io, const nlohmann::json& result);

// Reports an error returned by the client ("<message>\n" on stderr) and ends with status 1.
[[noreturn]] void failRequest(Streams& io, const Error& error);

// Posts `payload` to `endpoint` and returns the successful result. Ends the process on what every
// tool command shares: a client error (its message, status 1), no result (--json pass-through or a
// null answer, status 0), and a result whose `success` is not true (the error block, status 1).
// `remoteTimeout`: how long the payload lets the service run; the request waits that and more.
nlohmann::json postTool(Streams& io, const std::string& endpoint, const nlohmann::json& payload,
                        std::chrono::seconds remoteTimeout = {});

// Registration of every command group; each lives in its own file.
void addReadCommands(cli::Command& root);
void addWriteCommands(cli::Command& root);
void addWritePatchCommand(cli::Command& write);
void addSearchCommand(cli::Command& root);
void addExecCommands(cli::Command& root);
void addListCommand(cli::Command& root);
void addUploadCommand(cli::Command& root);
void addDeleteCommand(cli::Command& root);
void addLoginCommands(cli::Command& root);
void addSymbolLinkCommand(cli::Command& root);
void addPurgeCommand(cli::Command& root);

// The pre-run of commands that need no context, credentials or client.
Status noPreRun(cli::Invocation& inv);

}  // namespace vx::cmd
