// Homes of the shapes users' machines have, and registered hook commands run as the agent host
// runs them. POSIX systems only: the host's shell is sh there.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host_events.h"
#include "run_vx.h"

namespace vx::test {

// Names of users' home folders that a hook command must survive: a space, an apostrophe,
// non-ASCII letters, and what sh would expand or unquote ($, a backquote, a double quote, a
// backslash).
const std::vector<std::string>& userHomeNames();

// A home folder of that name below a fresh temporary folder, with the built vx on the PATH of
// the programs run in it. HOME names it and USERPROFILE is empty, as on a POSIX machine whose
// HOME is not the account's home.
class UserHome {
 public:
  explicit UserHome(const std::string& name);
  const std::filesystem::path& path() const { return home_; }

  // The shared skill folder, ~/.agents/skills/vx, and its hook script.
  std::filesystem::path skill() const { return home_ / ".agents/skills/vx"; }
  std::filesystem::path hookScript() const { return skill() / "hooks/run-hook.cmd"; }
  // Copies the shipped skill folder there, as the package installs it.
  void installSkill() const;

  // Settings text other tools and the user wrote before vx registers: another plugin's hooks
  // running a script also named run-hook.cmd, a tool that names vx's script as an argument, and
  // vx's PreToolUse entry as an older vx wrote it (the path unquoted) with the user's own
  // my-guard.sh added to it.
  std::string othersSettings() const;
  // Writes othersSettings() as the home's ~/.claude/settings.json and gives its path.
  std::filesystem::path writeOthersSettings() const;
  // The other plugin's script named in othersSettings.
  std::filesystem::path otherPluginScript() const {
    return home_ / ".claude/plugins/other/hooks/run-hook.cmd";
  }

  // What the environment of a run in the home adds to the runners' clean one.
  std::map<std::string, std::string> env() const;

  // Runs `command`, a hook command as the settings file holds it, as the host does: `shell -c`
  // with the command string, the event's JSON on standard input, in the home.
  RunResult runAsHost(const std::string& command, const std::string& event, const std::string& shell) const;

 private:
  TempDir dir_;
  std::filesystem::path home_;
};

// The command of the one hook in the settings file `settings` whose command ends with " " and
// `word` (vx's hooks end with "session-start" and "pre-tool-use-vx"); fails the test and gives
// empty text when there is not exactly one.
std::string hookCommandEndingWith(const std::filesystem::path& settings, const std::string& word);

}  // namespace vx::test
