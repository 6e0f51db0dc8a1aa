// The session of one run: the global options, the context checks, the auth step and the
// one service client, handed to the commands that need them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/writer.h"
#include "cli/command.h"
#include "client/client.h"
#include "cmd/consent.h"
#include "cmd/tool_call.h"

namespace vx::cmd {

inline constexpr const char* Version = VX_VERSION;

// What the commands of one run share: the global option values and the client the auth step
// builds. Lives as long as the command tree it is attached to; not copyable, since the tree's
// flags and steps refer to it.
class Session {
 public:
  Session() = default;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Adds the global options to `root` and makes the context checks its persistent pre-run.
  void attach(cli::Command& root);

  // The auth step: token, base URL and the client. Ends the process with status 3 and the
  // sign-in hint when no credentials are stored.
  void ensureAuth(Streams& io);

  // The client built by ensureAuth(); call only after it.
  client::Client& client() { return *client_; }
  // The streams, client and context of a tool command; call only after the root pre-run.
  ToolCall toolCall(Streams& io) { return {io, client(), {spaceRoot_, taskID_}}; }
  // The --json option: answers pass through unrendered.
  bool jsonOutput() const { return jsonOutput_; }
  // The commands of the tree that vx holds back for the user's yes; each adds itself.
  HeldBackRules& heldBack() { return heldBack_; }
  const HeldBackRules& heldBack() const { return heldBack_; }

 private:
  // The root pre-run: the task ID and space root (from the environment when not given), each
  // required with status 3, then the auth step.
  Status checkContext(cli::Invocation& inv);

  std::string baseURL_;
  std::string spaceRoot_;
  std::string taskID_;
  bool jsonOutput_ = false;
  std::unique_ptr<client::Client> client_;
  HeldBackRules heldBack_;
};

// The pre-run of commands that need no context, credentials or client.
Status noPreRun(cli::Invocation& inv);

// The value of the double flag `name` of `command` when the command line gave it, else nothing.
std::optional<double> givenDouble(const cli::Command& command, std::string_view name);

}  // namespace vx::cmd
