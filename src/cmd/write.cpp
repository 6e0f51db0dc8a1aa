// `write file`: create, overwrite or append one file of the space.
#include "cmd/write.h"

#include <memory>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "base/exit.h"
#include "cmd/consent.h"
#include "cmd/session.h"
#include "cmd/stdin.h"
#include "cmd/tool_call.h"
#include "result/fields.h"
#include "text/strings.h"

namespace vx::cmd {

namespace {

// Registers the `write` group and its `file` command, which sends one file's content to the
// service and reports the outcome on the error stream. The flags and the run callback share one
// options object: parsing fills it, the callback adds the mtime, and runWriteFile then gathers the
// content, deals with a held-back write, posts the payload and prints the result.
struct WriteFileOptions {
  bool append = false;
  std::optional<double> mtime;  // --mtime only when given: 0 is a time too
  bool temporary = false;
  bool yes = false;
};

// `args` is the path, then the content when given on the command line.
Status runWriteFile(const WriteFileOptions& opts, const ToolCall& call, const std::vector<std::string>& args,
                    const HeldBack& heldBack) {
  std::string content;
  if (args.size() == 2) {
    content = unescapeContent(args[1]);
  } else {
    content = readStandardInput(call.io);
  }
  const std::string& relPath = args[0];
  if (heldBack.needsYes() && !opts.yes) {
    confirmPersistHint(call.io, "write", relPath, call.context.spaceRoot);
  }

  nlohmann::json payload = toolPayload(
      call.context, {{"filepath", relPath}, {"content", std::move(content)}, {"append", opts.append}});
  if (opts.temporary) payload["temporary"] = true;
  if (opts.mtime) payload["expected_mtime"] = *opts.mtime;

  const nlohmann::json result = postTool(call, "tools/write/file", payload);
  reportWarningAndLint(call.io.err, result);

  const int64_t bytesWritten = result::truncToInt64(result::number(result, "bytes_written"));
  std::string filepath = result::text(result, "filepath");
  if (filepath.empty()) filepath = relPath;
  // The service decides whether the write went to scratch; the flag only asked for it.
  if (result::isTrue(result, "temporary")) {
    call.io.err.write(fmt::format("wrote {} bytes to {} (temporary; logical path: {})\n", bytesWritten,
                                  filepath, result::text(result, "logical_path")));
  } else {
    call.io.err.write(fmt::format("wrote {} bytes to {}\n", bytesWritten, filepath));
  }
  return {};
}

}  // namespace

// Each pass puts in a control character, never a backslash, so no pass can create an escape for
// the next. A doubled backslash has no meaning of its own: two backslashes and `n` give one
// backslash and a line break.
std::string unescapeContent(const std::string& s) {
  std::string out = text::replaceAll(s, "\\n", "\n");
  out = text::replaceAll(out, "\\t", "\t");
  return text::replaceAll(out, "\\r", "\r");
}

cli::Command& addWriteCommands(cli::Command& root, Session& session) {
  cli::Command& writeCmd = root.addOwnedCommand(std::make_unique<cli::Command>());
  writeCmd.use = "write";
  writeCmd.shortHelp = "Write files to the shared knowledge store";

  cli::Command& writeFileCmd = writeCmd.addOwnedCommand(std::make_unique<cli::Command>());
  writeFileCmd.use = "file <path> [content]";
  writeFileCmd.shortHelp =
      "Write content to a file (creates or overwrites); reads from stdin if no content arg";
  writeFileCmd.args = cli::rangeArgs(1, 2);
  // The flags below hold raw pointers into this object; the callback's shared copy keeps it alive
  // after this function returns.
  auto opts = std::make_shared<WriteFileOptions>();
  writeFileCmd.run = [&session, opts](cli::Invocation& inv) {
    // The mtime flag is bound to no variable, so its value is fetched here, before the options are
    // read.
    opts->mtime = givenDouble(inv.command, "mtime");
    return runWriteFile(*opts, session.toolCall(inv.io), inv.args, writeFileHeldBack(parsedLine(inv)));
  };
  // The same predicate is registered with the session and called in the run callback, so both
  // judge a line by one rule.
  session.heldBack().add(writeFileCmd, writeFileHeldBack);
  cli::FlagSet& f = writeFileCmd.flags();
  f.addBool("append", &opts->append, false, "Append to file instead of overwriting");
  f.addDouble("mtime", nullptr, 0, "Expected mtime from last read; server returns CONFLICT on mismatch");
  f.addBool(
      "temporary", &opts->temporary, false,
      "Write to task scratch (.vx_tmp/<task-id>/); not synced to DB, invisible on web. Response returns the "
      "real scratch path to use for read/exec/patch");
  f.addBool("yes", &opts->yes, false,
            "Confirm a real (web-visible) write; without it a persist is intercepted with a hint", 'y');
  return writeCmd;
}

}  // namespace vx::cmd
