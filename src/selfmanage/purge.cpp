// `purge`: finding and running the installed removal script.
#include "selfmanage/purge.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include "base/env.h"
#include "base/process.h"
#include "config/config.h"
#include "selfmanage/paths.h"
#include "text/strings.h"

extern char** environ;

namespace vx::selfmanage {

namespace fs = std::filesystem;

namespace {

bool isDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void appendUniqueSkillDir(std::vector<std::string>& dirs, const std::string& name) {
  if (name.empty() || std::find(dirs.begin(), dirs.end(), name) != dirs.end()) return;
  dirs.push_back(name);
}

std::vector<std::string> processEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
  return env;
}

// One entry per name, the last one winning: with duplicates, what the child's getenv sees would
// depend on its C library.
std::vector<std::string> withoutDuplicateNames(const std::vector<std::string>& env) {
  std::map<std::string, size_t> last;
  for (size_t i = 0; i < env.size(); ++i) last[env[i].substr(0, env[i].find('='))] = i;
  std::vector<std::string> out;
  for (size_t i = 0; i < env.size(); ++i) {
    if (last[env[i].substr(0, env[i].find('='))] == i) out.push_back(env[i]);
  }
  return out;
}

// How a finished child ended, worded as "exit status 2" or "signal: killed".
std::string exitText(int status) {
  if (WIFEXITED(status)) return fmt::format("exit status {}", WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    std::string name = ::strsignal(WTERMSIG(status));
    if (!name.empty()) name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    return "signal: " + name;
  }
  return fmt::format("wait status {}", status);
}

// The wait status of `pid`; an error only when waiting itself fails.
Result<int> waitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(osError("wait", std::to_string(pid), errno));
  }
  return status;
}

// How a child's output stream is connected.
enum class Output { Inherit, Null };

// Starts `program` with `argv` and `env`. Standard input always reads the null device (the
// child sees end of input); standard output goes to `stdoutFd` when given, else it is ours.
Result<pid_t> spawn(const std::string& program, const std::vector<std::string>& argv,
                    const std::vector<std::string>& env, std::optional<int> stdoutFd, Output stderrTo) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (stdoutFd) posix_spawn_file_actions_adddup2(&actions, *stdoutFd, STDOUT_FILENO);
  if (stderrTo == Output::Null) {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }

  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> envCopy = withoutDuplicateNames(env);
  std::vector<char*> envp;
  for (std::string& e : envCopy) envp.push_back(e.data());
  envp.push_back(nullptr);

  // vx ignores SIGPIPE for itself; the child gets the default back, as after a shell starts it.
  posix_spawnattr_t attrs;
  posix_spawnattr_init(&attrs);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attrs, &defaults);
  posix_spawnattr_setflags(&attrs, POSIX_SPAWN_SETSIGDEF);

  pid_t pid = 0;
  int err = ::posix_spawn(&pid, program.c_str(), &actions, &attrs, args.data(), envp.data());
  posix_spawnattr_destroy(&attrs);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) return std::unexpected(osError("fork/exec", program, err));
  return pid;
}

// Runs `program` with `args` and returns what it wrote on standard output. Its error output is
// dropped; a start failure or a non-zero exit is an error.
Result<std::string> captureOutput(const std::string& program, const std::vector<std::string>& args) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(osError("pipe", program, errno));
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  auto pid = spawn(program, argv, processEnvironment(), fds[1], Output::Null);
  ::close(fds[1]);
  if (!pid) {
    ::close(fds[0]);
    return std::unexpected(pid.error());
  }
  std::string out;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fds[0]);
  auto status = waitFor(*pid);
  if (!status) return std::unexpected(status.error());
  if (*status != 0) return fail(exitText(*status));
  return out;
}

// The name vx was started under: the first word of its own command line.
std::string invokedName() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string first;
  std::getline(in, first, '\0');
  return first;
}

// The running program's file, as the kernel reports it; empty when unavailable.
std::string executablePath() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.string();
}

// The home directory of Purge and PurgeAgents: config's rule, like the other files vx manages.
Status purgeWith(const std::vector<std::string>& args) {
  auto home = config::HomeDir();
  if (!home) return std::unexpected(home.error());
  return runPurgeScript(*home, args);
}

}  // namespace

Status Purge() { return purgeWith({}); }

Status PurgeAgents(const std::vector<std::string>& args) { return purgeWith(args); }

Status runPurgeScript(const std::string& home, const std::vector<std::string>& args) {
  auto [script, checked] = resolvePurgeScriptPath(home, args);
  if (script.empty()) {
    return fail(fmt::format(
        "vx: purge script not found (checked: {}) — reinstall vx (npm install -g @lumo/vx-cli-hermes)",
        text::join(checked, ", ")));
  }
  auto node = lookPath("node");
  if (!node) {
    return fail("vx: purge requires node on PATH: exec: \"node\": executable file not found in $PATH");
  }

  std::vector<std::string> argv{*node, script};
  argv.insert(argv.end(), args.begin(), args.end());
  auto pid = spawn(*node, argv, envWithNodeModulePaths(dirOf(script)), std::nullopt, Output::Inherit);
  if (!pid) return std::unexpected(wrapError("vx: purge failed", pid.error()));
  auto status = waitFor(*pid);
  if (!status) return std::unexpected(wrapError("vx: purge failed", status.error()));
  if (*status != 0) return fail("vx: purge failed: " + exitText(*status));
  return {};
}

std::pair<std::string, std::vector<std::string>> resolvePurgeScriptPath(
    const std::string& home, const std::vector<std::string>& args) {
  std::vector<std::string> candidates = purgeScriptCandidates(home, args, executablePath(), invokedName());
  for (const std::string& candidate : candidates) {
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0) return {candidate, candidates};
  }
  return {"", candidates};
}

std::vector<std::string> purgeScriptCandidates(const std::string& home, const std::vector<std::string>& args,
                                               const std::string& executable, const std::string& invoked) {
  std::vector<std::string> dirs;
  appendUniqueSkillDir(dirs, skillDirFromExecutable(home, executable));
  // The name as typed: "vx-hermes.exe" names no folder.
  appendUniqueSkillDir(dirs, skillDirNameForAgent(baseOf(invoked)));
  for (const std::string& arg : args) appendUniqueSkillDir(dirs, skillDirNameForAgent(arg));
  appendUniqueSkillDir(dirs, "vx");

  std::vector<std::string> candidates;
  for (const std::string& dir : dirs)
    candidates.push_back(joinPath({home, ".agents", "skills", dir, "scripts", "purge.mjs"}));
  return candidates;
}

std::string skillDirFromExecutable(const std::string& home, const std::string& executable) {
  if (executable.empty()) return "";
  std::string resolved = executable;
  if (char* real = ::realpath(executable.c_str(), nullptr)) {
    resolved = real;
    std::free(real);
  }
  const std::string binDir = dirOf(resolved);
  if (baseOf(binDir) != "bin") return "";
  const std::string skillDir = dirOf(binDir);
  if (dirOf(skillDir) != joinPath({home, ".agents", "skills"})) return "";
  return baseOf(skillDir);
}

std::string skillDirNameForAgent(const std::string& value) {
  static const std::map<std::string, std::string> kAliases = {
      {"cc", "vx"},
      {"vx", "vx"},
      {"claude", "vx"},
      {"claudecode", "vx"},
      {"claude-code", "vx"},
      {"codex", "vx-codex"},
      {"vx-codex", "vx-codex"},
      {"hermes", "vx-hermes"},
      {"vx-hermes", "vx-hermes"},
      {"openclaw", "vx-openclaw"},
      {"vx-openclaw", "vx-openclaw"},
  };
  auto it = kAliases.find(text::toLower(text::trim(value)));
  return it == kAliases.end() ? "" : it->second;
}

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
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      if (fs::is_directory(it->symlink_status(ec))) names.push_back(it->path().filename().string());
    }
    if (ec) names.clear();
    std::sort(names.begin(), names.end());
    return names;
  };
  auto addIfItCarriesYaml = [&](const std::string& packageDir) {
    std::string nm = joinPath({packageDir, "node_modules"});
    if (isDirectory(joinPath({nm, "yaml"}))) found.push_back(nm);
  };
  for (const std::string& name : folders(root)) {
    if (name.find("vx-cli") != std::string::npos) {
      addIfItCarriesYaml(joinPath({root, name}));
    } else if (name.starts_with('@')) {
      // npm keeps scoped packages (@lumo/vx-cli) one level down, in their scope's folder.
      for (const std::string& scoped : folders(joinPath({root, name}))) {
        if (scoped.find("vx-cli") != std::string::npos) addIfItCarriesYaml(joinPath({root, name, scoped}));
      }
    }
  }
  return found;
}

std::vector<std::string> envWithNodeModulePaths(const std::string& scriptsDir) {
  std::vector<std::string> env = processEnvironment();
  std::vector<std::string> nodePaths = globalNpmVxNodeModules();
  if (std::string own = joinPath({scriptsDir, "node_modules"}); isDirectory(joinPath({own, "yaml"}))) {
    nodePaths.push_back(own);
  }
  if (nodePaths.empty()) return env;
  std::string combined = text::join(nodePaths, ":");
  if (std::string old = getEnv("NODE_PATH"); !old.empty()) combined += ":" + old;
  env.push_back("NODE_PATH=" + combined);
  return env;
}

}  // namespace vx::selfmanage
