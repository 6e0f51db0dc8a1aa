// `write patch`: edit a file by string replacement or apply a multi-file patch.
#include "cmd/root.h"
#include "cmd/write.h"

namespace vx::cmd {

namespace {

cli::Command writePatchCmd;

std::string patchOld, patchNew, patchContent;
bool patchAll = false;
double patchMtime = 0;
bool patchYes = false;

}  // namespace

void addWritePatchCommand(cli::Command& write) {
  writePatchCmd.use = "patch <path>";
  writePatchCmd.shortHelp = "Edit a file by replacing a string (safer than full write)";
  writePatchCmd.args = cli::exactArgs(1);
  writePatchCmd.run = notImplemented;
  cli::FlagSet& f = writePatchCmd.flags();
  f.addString("old", &patchOld, "", "String to find and replace (replace mode)");
  f.addString("new", &patchNew, "", "Replacement string (replace mode)");
  f.addBool("all", &patchAll, false, "Replace all occurrences (default: first only)");
  f.addString("patch", &patchContent, "",
              "V4A patch (multi-file, must include *** Begin Patch / *** End Patch markers)");
  f.addDouble("mtime", &patchMtime, 0, "Expected mtime from last read; server returns CONFLICT on mismatch");
  f.addBool("yes", &patchYes, false,
            "Confirm a real (web-visible) edit; without it a persist is intercepted with a hint (scratch .vx_tmp/ "
            "paths are exempt)",
            'y');
  write.addCommand(writePatchCmd);
}

}  // namespace vx::cmd
