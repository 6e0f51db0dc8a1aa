// `purge`: finding and running the installed removal script.
#include "selfmanage/purge.h"

#include <algorithm>
#include <filesystem>

#include <fmt/format.h>

#include "base/env.h"
#include "base/fs.h"
#include "base/home.h"
#include "base/process.h"
#include "config/agents.h"
#include "selfmanage/purge_platform.h"
#include "text/strings.h"

namespace vx::selfmanage {

namespace fs = std::filesystem;

namespace {

void appendUniqueSkillDir(std::vector<std::string>& dirs, const std::string& name) {
  if (name.empty() || std::find(dirs.begin(), dirs.end(), name) != dirs.end()) return;
  dirs.push_back(name);
}

// The node_modules folders of globally installed vx packages that carry "yaml". Any failure
// (no npm, npm failing, unreadable folders) gives an empty list.
std::vector<std::string> globalNpmVxNodeModules() {
  std::vector<std::string> found;
  auto npm = lookPath("npm");
  if (!npm) return found;
  auto output = captureOutput(*npm, {"root", "-g"});
  if (!output) return found;
  const std::string root = text::trim(*output);
  if (root.empty()) return found;

  // Folder entries (links not followed) in name order; empty when the folder cannot be listed.
  auto folders = [](const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(pathFromUtf8(dir), ec), end; !ec && it != end; it.increment(ec)) {
      if (fs::is_directory(it->symlink_status(ec))) names.push_back(utf8FromPath(it->path().filename()));
    }
    if (ec) names.clear();
    std::sort(names.begin(), names.end());
    return names;
  };
  auto addIfItCarriesYaml = [&](const std::string& packageDir) {
    std::string nm = joinPath(packageDir, {"node_modules"});
    if (isDirectory(nm + "/yaml")) found.push_back(nm);
  };
  for (const std::string& name : folders(root)) {
    if (name.find("vx-cli") != std::string::npos) {
      addIfItCarriesYaml(joinPath(root, {name}));
    } else if (name.starts_with('@')) {
      // npm keeps scoped packages (@lumo/vx-cli) one level down, in their scope's folder.
      const std::string scope = joinPath(root, {name});
      for (const std::string& scoped : folders(scope)) {
        if (scoped.find("vx-cli") != std::string::npos) addIfItCarriesYaml(joinPath(scope, {scoped}));
      }
    }
  }
  return found;
}

// Our environment for the removal script, with NODE_PATH extended by the module folders found
// (global packages, then `scriptsDir`/node_modules) when there are any; unchanged otherwise.
// Entries are "NAME=value"; the appended NODE_PATH comes last and overrides an earlier one.
std::vector<std::string> envWithNodeModulePaths(const std::string& scriptsDir) {
  std::vector<std::string> env = processEnvironment();
  std::vector<std::string> nodePaths = globalNpmVxNodeModules();
  if (std::string own = joinPath(scriptsDir, {"node_modules"}); isDirectory(own + "/yaml")) {
    nodePaths.push_back(own);
  }
  if (nodePaths.empty()) return env;
  std::string combined = text::join(nodePaths, kPathListSeparator);
  if (std::string old = getEnv("NODE_PATH"); !old.empty()) combined += kPathListSeparator + old;
  env.push_back("NODE_PATH=" + combined);
  return env;
}

PurgeStatus setupFailure(Error error) {
  return std::unexpected(PurgeError{PurgeError::Stage::Setup, std::move(error)});
}

// The script's failure: `failure` said by vx unless the script ended with a status of its own,
// which it only does after saying why.
PurgeStatus scriptFailure(const Error& failure) {
  const bool saidByScript = failure.message.starts_with("exit status ");
  return std::unexpected(
      PurgeError{PurgeError::Stage::Script, saidByScript ? Error{} : wrapError("vx: purge failed", failure)});
}

// Finds purge.mjs for `args`, checks that node is on PATH and runs the script with `args`, its
// output going to ours and its input empty.
PurgeStatus runPurgeScript(const std::string& home, const std::vector<std::string>& args) {
  auto [script, checked] = resolvePurgeScriptPath(home, args);
  if (script.empty()) {
    // The advice names Hermes's package whichever agent's script is missing.
    return setupFailure(
        Error{fmt::format("vx: purge script not found (checked: {}) — reinstall vx (npm install -g {})",
                          text::join(checked, ", "), config::agentForChannel("hermes")->npmPackage)});
  }
  auto node = lookPath("node");
  if (!node) {
    return setupFailure(
        Error{fmt::format("vx: purge requires node on PATH: exec: \"node\": executable file not found in {}",
                          kSearchPathName)});
  }

  std::vector<std::string> argv{*node, script};
  argv.insert(argv.end(), args.begin(), args.end());
  auto pid = spawn(*node, argv, envWithNodeModulePaths(dirOf(script)));
  if (!pid) return scriptFailure(pid.error());
  if (auto done = waitForExit(*pid); !done) return scriptFailure(done.error());
  return {};
}

// The home directory of Purge and PurgeAgents: HomeDir's rule, like the other files vx manages.
PurgeStatus purgeWith(const std::vector<std::string>& args) {
  auto home = HomeDir();
  if (!home) return setupFailure(home.error());
  return runPurgeScript(*home, args);
}

}  // namespace

PurgeStatus Purge() { return purgeWith({}); }

PurgeStatus PurgeAgents(const std::vector<std::string>& args) { return purgeWith(args); }

std::pair<std::string, std::vector<std::string>> resolvePurgeScriptPath(
    const std::string& home, const std::vector<std::string>& args) {
  std::vector<std::string> candidates = purgeScriptCandidates(home, args, executablePath(), invokedName());
  for (const std::string& candidate : candidates) {
    if (pathExists(candidate)) return {candidate, candidates};
  }
  return {"", candidates};
}

std::vector<std::string> purgeScriptCandidates(const std::string& home, const std::vector<std::string>& args,
                                               const std::string& executable, const std::string& invoked) {
  std::vector<std::string> dirs;
  appendUniqueSkillDir(dirs, skillDirFromExecutable(home, executable));
  // The name as typed: "vx-hermes.exe" names no folder.
  appendUniqueSkillDir(dirs, config::skillDirNameForAgent(baseOf(invoked)));
  for (const std::string& arg : args) appendUniqueSkillDir(dirs, config::skillDirNameForAgent(arg));
  appendUniqueSkillDir(dirs, "vx");

  std::vector<std::string> candidates;
  for (const std::string& dir : dirs) {
    candidates.push_back(utf8FromPath(pathFromUtf8(skillDir(home, dir)) / "scripts" / "purge.mjs"));
  }
  return candidates;
}

std::string skillDirFromExecutable(const std::string& home, const std::string& executable) {
  if (executable.empty()) return "";
  const std::string binDir = cleanPath(dirOf(resolveLinks(executable).value_or(executable)));
  if (baseOf(binDir) != "bin") return "";
  // binDir is clean, so its parents are too and compare as text.
  const std::string folder = dirOf(binDir);
  if (dirOf(folder) != skillsRoot(home)) return "";
  return baseOf(folder);
}

}  // namespace vx::selfmanage
