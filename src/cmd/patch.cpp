// `write patch`: edit a file by string replacement or apply a multi-file patch.
#include <fmt/format.h>

#include "base/exit.h"
#include "cmd/root.h"
#include "cmd/write.h"
#include "render/render.h"
#include "result/fields.h"

namespace vx::cmd {

namespace {

cli::Command writePatchCmd;

std::string patchOld, patchNew, patchContent;
bool patchAll = false;
double patchMtime = 0;
bool patchMtimeSet = false;
bool patchYes = false;

Status recordMtime(cli::Invocation& inv) {
  patchMtimeSet = inv.command.flagChanged("mtime");
  return {};
}

// The mode follows from the flags; an empty flag value counts as not given.
nlohmann::json modePayload(Streams& io) {
  if (!patchContent.empty()) {
    if (!patchOld.empty() || !patchNew.empty()) {
      io.err.write("error: --patch is mutually exclusive with --old/--new\n");
      exitProcess(2);
    }
    return {{"mode", "patch"}, {"patch", patchContent}};
  }
  if (patchOld.empty()) {
    io.err.write("error: --old is required for replace mode (or use --patch for V4A patch)\n");
    exitProcess(1);
  }
  return {{"mode", "replace"}, {"old_string", patchOld}, {"new_string", patchNew}, {"replace_all", patchAll}};
}

Status runWritePatch(cli::Invocation& inv) {
  const std::string& relPath = inv.args[0];
  // Consent comes first: an unconfirmed edit is intercepted whatever else is wrong with the flags.
  if (!isScratchPath(relPath) && !patchYes) confirmPersistHint(inv.io, "modify", relPath);

  nlohmann::json payload = {{"filepath", relPath}, {"space_root", spaceRoot}, {"task_id", taskID}};
  if (patchMtimeSet) payload["expected_mtime"] = patchMtime;
  payload.update(modePayload(inv.io));

  const nlohmann::json result = postTool(inv.io, "tools/write/patch", payload);
  render::Warning(inv.io.err, result);
  render::Lint(inv.io.err, result);
  inv.io.err.write(fmt::format("patched {} occurrence(s) in {}\n",
                               result::truncToInt64(result::number(result, "replacements")), relPath));
  return {};
}

}  // namespace

void addWritePatchCommand(cli::Command& write) {
  writePatchCmd.use = "patch <path>";
  writePatchCmd.shortHelp = "Edit a file by replacing a string (safer than full write)";
  writePatchCmd.args = cli::exactArgs(1);
  writePatchCmd.preRun = recordMtime;
  writePatchCmd.run = runWritePatch;
  cli::FlagSet& f = writePatchCmd.flags();
  f.addString("old", &patchOld, "", "String to find and replace (replace mode)");
  f.addString("new", &patchNew, "", "Replacement string (replace mode)");
  f.addBool("all", &patchAll, false, "Replace all occurrences (default: first only)");
  f.addString("patch", &patchContent, "",
              "V4A patch (multi-file, must include *** Begin Patch / *** End Patch markers)");
  f.addDouble("mtime", &patchMtime, 0, "Expected mtime from last read; server returns CONFLICT on mismatch");
  f.addBool(
      "yes", &patchYes, false,
      "Confirm a real (web-visible) edit; without it a persist is intercepted with a hint (scratch .vx_tmp/ "
      "paths are exempt)",
      'y');
  write.addCommand(writePatchCmd);
}

}  // namespace vx::cmd
