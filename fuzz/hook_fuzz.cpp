// vx's hook over any shell command line, read with the real command tree: it either passes
// silently or prints one "ask" decision, always with status 0 and nothing on standard error; for
// Codex it turns away only what it would ask about elsewhere. And
// it agrees with vx: each vx command line in the input whose words are all known before it runs
// is also run by vx itself, in process, against a loopback server; when vx sends a request that it
// holds back for the user's yes, the hook must have asked about that line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/exit.h"
#include "base/writer.h"
#include "cmd/root.h"
#include "cmd/session.h"
#include "held_back_request.h"
#include "raw_server.h"
#include "shellwords/programs.h"

namespace {

using vx::shellwords::Word;

// The hook's decision on the shell command `command` for the host `host` ("" for Claude
// Code's form): empty when it lets the command run unasked.
std::string hookDecision(const std::string& command, const std::string& host) {
  std::istringstream in(nlohmann::json{{"tool_input", {{"command", command}}}}.dump(
      -1, ' ', false, nlohmann::json::error_handler_t::replace));
  vx::StringWriter out, err;
  vx::Streams io{out, err, in};
  std::vector<std::string> args = {"vx", "hook-pre-tool-use"};
  if (!host.empty()) args.push_back(host);
  try {
    vx::cmd::Execute(args, io);
  } catch (const vx::ExitRequest&) {
    std::abort();
  }
  if (!err.text().empty()) std::abort();
  if (out.text().empty()) return "";
  const auto decision = nlohmann::json::parse(out.text(), nullptr, false);
  return decision.value("/hookSpecificOutput/permissionDecision"_json_pointer, "?");
}

// Whether the hook asks about `command`; its only answer in Claude Code's form is "ask".
bool hookAsks(const std::string& command) {
  const std::string decision = hookDecision(command, "");
  if (!decision.empty() && decision != "ask") std::abort();
  return !decision.empty();
}

// Codex's form turns away ("deny") only what the other form asks about, and nothing else.
void checkCodexForm(const std::string& command, bool asks) {
  const std::string decision = hookDecision(command, "vx-codex");
  if (decision == "deny" ? !asks : !decision.empty()) std::abort();
}

// `words` as one shell line that gives exactly these words.
std::string shellLine(const std::vector<Word>& words) {
  std::string line;
  for (const Word& w : words) {
    line += line.empty() ? "'" : " '";
    for (char c : w.text) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
    line += "'";
  }
  return line;
}

// A home with credentials, the context variables and the server vx sends to, for the whole run.
vx::test::RawServer& server() {
  static vx::test::RawServer raw(R"({"success":true})");
  return raw;
}

void prepareProcess() {
  static bool done = false;
  if (done) return;
  done = true;
  const std::filesystem::path home = std::filesystem::temp_directory_path() / "vx-hook-fuzz-home";
  std::filesystem::create_directories(home / ".config" / "vx");
  std::ofstream(home / ".config" / "vx" / "credentials") << "apptoken=fuzz-token\napp_env=prod\n";
  setenv("HOME", home.c_str(), 1);
  setenv("USERPROFILE", home.c_str(), 1);
  setenv("VX_TASK_ID", "t1", 1);
  setenv("VX_SPACE_ROOT", "team", 1);
  setenv("VX_BASE_URL", server().url().c_str(), 1);
  // A failed request may ask for the updater: there is none here to start.
  setenv("PATH", "/nonexistent", 1);
}

// Whether `args` (without the program) run `write` or `delete`: the commands worth running here.
// An upload would send whatever local files the input names, and other commands change the home.
bool writesOrDeletes(const std::vector<std::string>& args) {
  vx::cmd::Session session;
  vx::cli::Command root;
  vx::cmd::buildCommandTree(root, session, "vx");
  const std::string path = vx::cli::selectCommand(root, args).command->commandPath();
  return path == "vx write file" || path == "vx write patch" || path == "vx delete";
}

// Runs `argv` in process when it writes or deletes; says whether vx sent a held-back request.
bool vxSendsHeldBack(const std::vector<Word>& argv) {
  std::vector<std::string> args;
  for (size_t i = 1; i < argv.size(); ++i) args.push_back(argv[i].text);
  if (!writesOrDeletes(args)) return false;
  args.insert(args.begin(), "vx");
  const size_t before = server().requests().size();
  std::istringstream in;
  vx::StringWriter out, err;
  vx::Streams io{out, err, in};
  try {
    vx::cmd::Execute(args, io);
  } catch (const vx::ExitRequest&) {
  }
  const auto requests = server().requests();
  for (size_t i = before; i < requests.size(); ++i) {
    if (vx::test::isHeldBackRequest(requests[i])) return true;
  }
  return false;
}

}  // namespace

// The input is the shell command of a PreToolUse event.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  prepareProcess();
  const std::string command(reinterpret_cast<const char*>(data), size);
  checkCodexForm(command, hookAsks(command));
  int judged = 0;
  for (const vx::shellwords::ProgramRun& run : vx::shellwords::programRuns(command)) {
    if (run.argv.empty() || judged == 4) continue;
    const bool known =
        std::none_of(run.argv.begin(), run.argv.end(), [](const Word& w) { return w.expands; });
    if (!known || vx::shellwords::programName(run.argv[0]) != "vx") continue;
    ++judged;
    if (vxSendsHeldBack(run.argv) && !hookAsks(shellLine(run.argv))) std::abort();
  }
  return 0;
}
