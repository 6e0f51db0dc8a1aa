// `write patch`: edit a file by string replacement or apply a multi-file patch.
#include "cmd/patch.h"

#include <memory>
#include <optional>

#include <fmt/format.h>

#include "base/exit.h"
#include "cmd/consent.h"
#include "cmd/session.h"
#include "cmd/stdin.h"
#include "cmd/tool_call.h"
#include "result/fields.h"

namespace vx::cmd {

namespace {

struct WritePatchOptions {
  std::string oldString, newString, patch;
  bool all = false;
  std::optional<double> mtime;  // --mtime only when given: 0 is a time too
  bool yes = false;
};

// The mode follows from the flags; an empty flag value counts as not given.
nlohmann::json modePayload(Streams& io, const WritePatchOptions& opts, const std::string& patch) {
  if (!patch.empty()) {
    if (!opts.oldString.empty() || !opts.newString.empty()) {
      io.err.write("error: --patch is mutually exclusive with --old/--new\n");
      exitProcess(ExitStatus::Network);
    }
    return {{"mode", "patch"}, {"patch", patch}};
  }
  if (opts.oldString.empty()) {
    io.err.write("error: --old is required for replace mode (or use --patch for V4A patch)\n");
    exitProcess(ExitStatus::Failed);
  }
  return {{"mode", "replace"},
          {"old_string", opts.oldString},
          {"new_string", opts.newString},
          {"replace_all", opts.all}};
}

// `line` is the command line as parsed.
Status runWritePatch(const WritePatchOptions& opts, const ToolCall& call, ConsentLine line) {
  const std::string& relPath = line.arg(0).text;
  // "-" reads the patch from standard input: a large patch may not fit in one argument.
  const std::string patch = opts.patch == "-" ? readStandardInput(call.io) : opts.patch;
  line.setValue("patch", {patch});
  // Consent comes first: an unconfirmed edit is intercepted whatever else is wrong with the flags.
  // A patch may reach well beyond the path it is sent for: the hint names the first web-visible file.
  if (const HeldBack heldBack = writePatchHeldBack(line); heldBack.needsYes() && !opts.yes) {
    confirmPersistHint(call.io, "modify", heldBack.visible.empty() ? relPath : heldBack.visible.front(),
                       call.context.spaceRoot);
  }

  nlohmann::json payload = toolPayload(call.context, {{"filepath", relPath}});
  if (opts.mtime) payload["expected_mtime"] = *opts.mtime;
  payload.update(modePayload(call.io, opts, patch));

  const nlohmann::json result = postTool(call, "tools/write/patch", payload);
  reportWarningAndLint(call.io.err, result);
  call.io.err.write(fmt::format("patched {} occurrence(s) in {}\n",
                                result::truncToInt64(result::number(result, "replacements")), relPath));
  return {};
}

}  // namespace

void addWritePatchCommand(cli::Command& write, Session& session) {
  cli::Command& writePatchCmd = write.addOwnedCommand(std::make_unique<cli::Command>());
  writePatchCmd.use = "patch <path>";
  writePatchCmd.shortHelp = "Edit a file by replacing a string (safer than full write)";
  writePatchCmd.args = cli::exactArgs(1);
  auto opts = std::make_shared<WritePatchOptions>();
  writePatchCmd.run = [&session, opts](cli::Invocation& inv) {
    opts->mtime = givenDouble(inv.command, "mtime");
    return runWritePatch(*opts, session.toolCall(inv.io), parsedLine(inv));
  };
  session.heldBack().add(writePatchCmd, writePatchHeldBack);
  cli::FlagSet& f = writePatchCmd.flags();
  f.addString("old", &opts->oldString, "", "String to find and replace (replace mode)");
  f.addString("new", &opts->newString, "", "Replacement string (replace mode)");
  f.addBool("all", &opts->all, false, "Replace all occurrences (default: first only)");
  f.addString("patch", &opts->patch, "",
              "V4A patch (multi-file, must include *** Begin Patch / *** End Patch markers)");
  f.addDouble("mtime", nullptr, 0, "Expected mtime from last read; server returns CONFLICT on mismatch");
  f.addBool(
      "yes", &opts->yes, false,
      "Confirm a real (web-visible) edit; without it a persist is intercepted with a hint (scratch .vx_tmp/ "
      "paths are exempt)",
      'y');
}

}  // namespace vx::cmd
