// `write file`: create, overwrite or append one file of the space.
#include "cmd/write.h"

#include "cmd/root.h"

namespace vx::cmd {

namespace {

cli::Command writeCmd;
cli::Command writeFileCmd;

bool writeAppend = false;
double writeMtime = 0;
bool writeTemporary = false;
bool writeYes = false;

}  // namespace

void addWriteCommands(cli::Command& root) {
  writeCmd.use = "write";
  writeCmd.shortHelp = "Write files to the shared knowledge store";

  writeFileCmd.use = "file <path> [content]";
  writeFileCmd.shortHelp = "Write content to a file (creates or overwrites); reads from stdin if no content arg";
  writeFileCmd.args = cli::rangeArgs(1, 2);
  writeFileCmd.run = notImplemented;
  cli::FlagSet& f = writeFileCmd.flags();
  f.addBool("append", &writeAppend, false, "Append to file instead of overwriting");
  f.addDouble("mtime", &writeMtime, 0, "Expected mtime from last read; server returns CONFLICT on mismatch");
  f.addBool("temporary", &writeTemporary, false,
            "Write to task scratch (.vx_tmp/<task-id>/); not synced to DB, invisible on web. Response returns the "
            "real scratch path to use for read/exec/patch");
  f.addBool("yes", &writeYes, false,
            "Confirm a real (web-visible) write; without it a persist is intercepted with a hint", 'y');

  writeCmd.addCommand(writeFileCmd);
  addWritePatchCommand(writeCmd);
  root.addCommand(writeCmd);
}

}  // namespace vx::cmd
