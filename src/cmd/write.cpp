// `write file`: create, overwrite or append one file of the space.
#include "cmd/write.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include <fmt/format.h>

#include "base/exit.h"
#include "cmd/root.h"
#include "render/render.h"
#include "result/fields.h"
#include "text/format.h"
#include "text/slash_path.h"
#include "text/strings.h"

namespace vx::cmd {

namespace {

cli::Command writeCmd;
cli::Command writeFileCmd;

bool writeAppend = false;
double writeMtime = 0;
bool writeMtimeSet = false;
bool writeTemporary = false;
bool writeYes = false;

Status recordMtime(cli::Invocation& inv) {
  writeMtimeSet = inv.command.flagChanged("mtime");
  return {};
}

// The whole of standard input. The process's std::cin reports a failed read as a plain end of
// input, so its C stream is asked as well: a failed read must not become an empty (or cut)
// file on the service.
Result<std::string> readAll(std::istream& in) {
  std::string content;
  char buf[65536];
  errno = 0;
  while (in.read(buf, sizeof buf) || in.gcount() > 0) content.append(buf, static_cast<size_t>(in.gcount()));
  const int readErrno = errno;
  if (in.bad() || (&in == &std::cin && std::ferror(stdin))) {
    std::string cause = readErrno != 0 ? std::strerror(readErrno) : "read failed";
    if (!cause.empty()) cause[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(cause[0])));
    return vx::fail(std::move(cause));
  }
  return content;
}

Status runWriteFile(cli::Invocation& inv) {
  std::string content;
  if (inv.args.size() == 2) {
    content = unescapeContent(inv.args[1]);
  } else {
    Result<std::string> input = readAll(inv.io.in);
    if (!input) {
      inv.io.err.write(fmt::format("error reading stdin: {}\n", input.error().message));
      exitProcess(1);
    }
    content = std::move(*input);
  }
  const std::string& relPath = inv.args[0];
  if (!writeTemporary && !isScratchPath(relPath) && !writeYes) confirmPersistHint(inv.io, "write", relPath);

  nlohmann::json payload = {{"filepath", relPath},
                            {"content", std::move(content)},
                            {"space_root", spaceRoot},
                            {"task_id", taskID},
                            {"append", writeAppend}};
  if (writeTemporary) payload["temporary"] = true;
  if (writeMtimeSet) payload["expected_mtime"] = writeMtime;

  const nlohmann::json result = postTool(inv.io, "tools/write/file", payload);
  render::Warning(inv.io.err, result);
  render::Lint(inv.io.err, result);

  const int64_t bytesWritten = result::truncToInt64(result::number(result, "bytes_written"));
  std::string filepath = result::text(result, "filepath");
  if (filepath.empty()) filepath = relPath;
  // The service decides whether the write went to scratch; the flag only asked for it.
  if (result::isTrue(result, "temporary")) {
    inv.io.err.write(fmt::format("wrote {} bytes to {} (temporary; logical path: {})\n", bytesWritten,
                                 filepath, result::text(result, "logical_path")));
  } else {
    inv.io.err.write(fmt::format("wrote {} bytes to {}\n", bytesWritten, filepath));
  }
  return {};
}

}  // namespace

bool isScratchPath(const std::string& p) {
  std::string_view rest = p;
  if (text::startsWith(rest, "/")) rest.remove_prefix(1);
  const std::string cleaned = text::cleanSlashPath(rest);
  return text::split(cleaned, '/').front() == ".vx_tmp";
}

void confirmPersistHint(Streams& io, const std::string& action, const std::string& relPath) {
  io.err.write(fmt::format("hint: This will {} {} on {} and make it visible on the web.\n", action,
                           text::quote(relPath), spaceRoot));
  io.err.write("Confirm with the user (explicit yes/no), then re-run with --yes.\n");
  exitProcess(1);
}

std::string unescapeContent(const std::string& s) {
  std::string out = text::replaceAll(s, "\\n", "\n");
  out = text::replaceAll(out, "\\t", "\t");
  return text::replaceAll(out, "\\r", "\r");
}

void addWriteCommands(cli::Command& root) {
  writeCmd.use = "write";
  writeCmd.shortHelp = "Write files to the shared knowledge store";

  writeFileCmd.use = "file <path> [content]";
  writeFileCmd.shortHelp =
      "Write content to a file (creates or overwrites); reads from stdin if no content arg";
  writeFileCmd.args = cli::rangeArgs(1, 2);
  writeFileCmd.preRun = recordMtime;
  writeFileCmd.run = runWriteFile;
  cli::FlagSet& f = writeFileCmd.flags();
  f.addBool("append", &writeAppend, false, "Append to file instead of overwriting");
  f.addDouble("mtime", &writeMtime, 0, "Expected mtime from last read; server returns CONFLICT on mismatch");
  f.addBool(
      "temporary", &writeTemporary, false,
      "Write to task scratch (.vx_tmp/<task-id>/); not synced to DB, invisible on web. Response returns the "
      "real scratch path to use for read/exec/patch");
  f.addBool("yes", &writeYes, false,
            "Confirm a real (web-visible) write; without it a persist is intercepted with a hint", 'y');

  writeCmd.addCommand(writeFileCmd);
  addWritePatchCommand(writeCmd);
  root.addCommand(writeCmd);
}

}  // namespace vx::cmd
