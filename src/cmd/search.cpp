// `search`: find contents or file names in the space.
#include "cmd/root.h"

namespace vx::cmd {

namespace {

cli::Command searchCmd;

std::string searchGlob, searchType, searchOutputMode, searchRootDir;
int64_t searchMax = 50, searchContext = 0, searchOffset = 0, searchTimeout = 30;

}  // namespace

void addSearchCommand(cli::Command& root) {
  searchCmd.use = "search <query>";
  searchCmd.shortHelp = "Search files in the shared knowledge store";
  searchCmd.args = cli::exactArgs(1);
  searchCmd.run = notImplemented;
  cli::FlagSet& f = searchCmd.flags();
  f.addString("glob", &searchGlob, "", "File glob pattern (e.g. *.py)");
  f.addString("type", &searchType, "content", "Search type: content or files");
  f.addInt("max", &searchMax, 50, "Max results");
  f.addInt("context", &searchContext, 0, "Lines of context around matches");
  f.addString("output", &searchOutputMode, "content", "Output mode: content, files_only, or count");
  f.addInt("offset", &searchOffset, 0, "Pagination offset");
  f.addInt("timeout", &searchTimeout, 30, "Search timeout in seconds");
  f.addString("root", &searchRootDir, ".", "Root directory to search within");
  root.addCommand(searchCmd);
}

}  // namespace vx::cmd
