// The consent rule of the writing commands: scratch paths and the confirmation hint.
#include "cmd/consent.h"

#include <fmt/format.h>

#include "base/exit.h"
#include "text/format.h"
#include "text/slash_path.h"
#include "text/strings.h"

namespace vx::cmd {

bool isScratchPath(const std::string& p) {
  std::string_view rest = p;
  if (text::startsWith(rest, "/")) rest.remove_prefix(1);
  const std::string cleaned = text::cleanSlashPath(rest);
  return text::split(cleaned, '/').front() == ".vx_tmp";
}

namespace {

// The patch lines that name a file the patch changes.
constexpr std::string_view kOperations[] = {
    "*** Update File:", "*** Add File:", "*** Delete File:", "*** Move to:"};

}  // namespace

std::vector<std::string> patchedFiles(std::string_view patch) {
  std::vector<std::string> files;
  for (const std::string& line : text::split(patch, '\n')) {
    const std::string trimmed = text::trim(line);
    for (std::string_view operation : kOperations) {
      if (text::startsWith(trimmed, operation)) files.push_back(text::trim(trimmed.substr(operation.size())));
    }
  }
  return files;
}

void confirmPersistHint(Streams& io, const std::string& action, const std::string& relPath,
                        const std::string& spaceRoot) {
  io.err.write(fmt::format("hint: This will {} {} on {} and make it visible on the web.\n", action,
                           text::quote(relPath), spaceRoot));
  io.err.write("Confirm with the user (explicit yes/no), then re-run with --yes.\n");
  exitProcess(1);
}

}  // namespace vx::cmd
