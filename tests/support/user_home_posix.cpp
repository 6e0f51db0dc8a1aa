// Homes of users' shapes and hook commands run as the agent host runs them.
#include "user_home.h"

#include <csignal>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace vx::test {

namespace fs = std::filesystem;

const std::vector<std::string>& userHomeNames() {
  // The names as the folders bear them, once the C++ escapes are undone: the last is the three
  // characters a\b. None holds a slash, so each stays one folder below the temporary one, and none
  // holds a colon, which would split the PATH that env() builds.
  static const std::vector<std::string> names = {"First Last", "it's", "Jos\u00e9 M\u00fcller",
                                                 "$HOME `id` \"q\"", "a\\b"};
  return names;
}

// home_ is built from dir_, so dir_ must stay declared before it.
UserHome::UserHome(const std::string& name) : home_(dir_.path() / name) {
  fs::create_directories(home_ / "bin");
  fs::create_symlink(VX_COMMAND, home_ / "bin/vx");
}

void UserHome::installSkill() const { copySharedSkill(skill()); }

std::string UserHome::othersSettings() const {
  const std::string other = otherPluginScript().string();
  // A braced list whose items are all pairs led by a string becomes an object, any other an array,
  // so one brace pair more or less changes the shape. Only the second entry's first command ends
  // with " pre-tool-use-vx"; the audit one ends with an apostrophe.
  const nlohmann::ordered_json doc = {
      {"model", "opus"},
      {"hooks",
       {{"PreToolUse",
         {{{"matcher", "Bash"},
           {"hooks", {{{"type", "command"}, {"command", "\"" + other + "\" pre-tool-use"}, {"timeout", 5}}}}},
          {{"matcher", "Bash"},
           {"hooks",
            {{{"type", "command"}, {"command", hookScript().string() + " pre-tool-use-vx"}},
             {{"type", "command"}, {"command", "my-guard.sh"}}}}},
          {{"matcher", "Bash"},
           {"hooks",
            {{{"type", "command"}, {"command", "audit --watch '" + hookScript().string() + "'"}}}}}}},
        {"SessionStart", {{{"hooks", {{{"type", "command"}, {"command", other + " init"}}}}}}}}}};
  return doc.dump(2) + "\n";
}

fs::path UserHome::writeOthersSettings() const {
  const fs::path settings = home_ / ".claude/settings.json";
  fs::create_directories(settings.parent_path());
  // The unnamed stream closes at the end of this statement, so the text is on disk before the path
  // is returned.
  std::ofstream(settings) << othersSettings();
  return settings;
}

std::map<std::string, std::string> UserHome::env() const {
  // The home's bin comes first, so its vx wins over one installed on the machine.
  return {{"HOME", home_.string()},
          {"USERPROFILE", ""},
          {"PATH", (home_ / "bin").string() + ":/usr/local/bin:/usr/bin:/bin"}};
}

RunResult UserHome::runAsHost(const std::string& command, const std::string& event,
                              const std::string& shell) const {
  // A hook may leave its input unread; feeding it must not end the test program.
  std::signal(SIGPIPE, SIG_IGN);
  // The command stays one argument, so its quoting is read by `shell` alone.
  return runProgram(home_, {"-c", command},
                    RunOptions{.binary = shell, .env = env(), .stdinText = event, .cwd = home_});
}

std::string hookCommandEndingWith(const fs::path& settings, const std::string& word) {
  const auto doc = nlohmann::json::parse(readFile(settings));
  std::vector<std::string> found;
  // `doc` is const, and [] on a const object must not be given an absent key; hence this check and
  // the one for each entry.
  if (!doc.contains("hooks")) {
    ADD_FAILURE() << "no hooks in " << settings;
    return "";
  }
  for (const auto& [event, entries] : doc["hooks"].items()) {
    for (const auto& entry : entries) {
      if (!entry.contains("hooks")) continue;
      for (const auto& hook : entry["hooks"]) {
        const std::string command = hook.value("command", "");
        // The space makes `word` a whole argument: "pre-tool-use-vx" does not match
        // "my-pre-tool-use-vx".
        if (command.ends_with(" " + word)) found.push_back(command);
      }
    }
  }
  EXPECT_EQ(found.size(), 1u) << "hooks ending with " << word << " in " << settings;
  return found.size() == 1 ? found[0] : "";
}

}  // namespace vx::test
