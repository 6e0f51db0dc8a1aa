// vx-docgen: writes vx's shell-completion scripts and manual page from the command tree that
// parses vx's command line, so they cannot drift from it. Runs at build time; nothing of vx's
// run-time rules (task id, space, credentials) applies, because no command runs.
//
//   vx-docgen OUT-DIR DATE    writes OUT-DIR/vx.bash, OUT-DIR/_vx, OUT-DIR/vx.fish, OUT-DIR/vx.1 and
//                             OUT-DIR/agents.tsv, the agent table
#include <cstdio>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "cli/command.h"
#include "cli/completion.h"
#include "cli/man.h"
#include "cmd/root.h"
#include "cmd/session.h"
#include "config/agents.h"
#include "text/strings.h"

namespace {

using vx::cli::ManItem;
using vx::cli::ManSection;

constexpr const char* kDescription =
    R"(vx is a command-line client for a team's shared knowledge store: named spaces of files kept by a remote tools service. Each command sends one HTTP request and prints the answer: requested content on standard output; errors, hints, warnings and summaries on standard error. With --json the service's raw answer is printed instead, unchanged.

Every tool command needs a task identifier (--task-id or VX_TASK_ID: the agent's session identifier) and a space (--space-root or VX_SPACE_ROOT). list needs neither; login, logout and purge need no credentials either. Sign in once with "vx login TOKEN", which checks the token against the service before storing it.

Agent hosts (Claude Code, Codex, Hermes, OpenClaw) run vx under their own command names: vx-codex, vx-hermes and vx-openclaw are the same program, named by the file it was started as or by VX_AGENT. Its skill folders live under ~/.agents/skills; the npm packages that install vx put them there.)";

ManSection environment() {
  return {
      "ENVIRONMENT",
      "",
      {
          {"VX_TASK_ID", "The task identifier when --task-id is empty."},
          {"VX_SPACE_ROOT", "The space root when --space-root is empty."},
          {"VX_BASE_URL",
           "The service's base URL. When set it wins over --base-url for the tool commands; for login a "
           "non-blank --base-url wins over it."},
          {"NUVO_SPACE_TOKEN, NUVO_SPACE_ENV",
           "A token and its application environment (dev, test or prod) supplied by the host platform "
           "(also read in lower case). The token is used, ahead of the credentials file, only while the "
           "environment is set too."},
          {"VX_AGENT",
           "The agent host: cc (or claude, claudecode, claude-code), codex, hermes or openclaw. It sets the "
           "command name shown in help and the sign-in hint."},
          {"CLAUDE_PLUGIN_ROOT, PLUGIN_ROOT, HERMES_HOME, OPENCLAW_HOME, OPENCLAW_STATE_DIR, "
           "OPENCLAW_CONFIG_PATH",
           "Set by the agent hosts; any of them names Claude Code, Hermes or OpenClaw as the host when "
           "VX_AGENT does not."},
          {"HTTPS_PROXY, HTTP_PROXY, NO_PROXY",
           "Proxies for the service's requests (also read in lower case)."},
          {"USERPROFILE", "The home directory when set; otherwise the account's home directory, then HOME."},
      }};
}

ManSection files() {
  return {"FILES",
          "",
          {
              {"~/.config/vx/credentials",
               "The stored token (apptoken=) and application environment (app_env=), written by login with "
               "mode 0600 and removed by logout and by purge."},
              {"~/.config/vx/agent", "Optional: names the agent host, as VX_AGENT does. vx only reads it."},
              {"~/.agents/skills/vx, ~/.agents/skills/vx-codex, ~/.agents/skills/vx-hermes, "
               "~/.agents/skills/vx-openclaw",
               "The installed skill folders: the agent's instructions, hooks and scripts. purge runs "
               "scripts/purge.mjs from them, and vx starts vx/scripts/vx-updater.mjs (with node) when the "
               "service asks for a newer client."},
          }};
}

ManSection exitStatus() {
  return {"EXIT STATUS",
          "",
          {
              {"0", "The command finished; also help, --version and every --json answer."},
              {"1",
               "The service reported a failure, or the command stopped short: a web-visible write or patch "
               "without --yes, an upload or delete preview, unreadable standard input."},
              {"2",
               "A request could not be built or sent (error [NETWORK]), or write patch was given conflicting "
               "flags."},
              {"3",
               "A missing task identifier, space root or credentials, a missing required flag of exec, or "
               "any other command-line error."},
              {"other", "exec cmd and exec code end with the remote run's exit code when it is not 0."},
          }};
}

// The agent table for the installers' scripts and templates, one tab-separated row per agent; the
// repository keeps a copy as packaging/agents.tsv, which a test compares with this one.
std::string agentsTable() {
  std::string table =
      "# Written by vx-docgen from vx's agent table; copy it from the build's doc/agents.tsv.\n"
      "# command\tchannel\tagent\tnpm package\tpublic npm package (- for none)\tpurge aliases\n";
  for (const vx::config::Agent& agent : vx::config::agents()) {
    table += fmt::format("{}\t{}\t{}\t{}\t{}\t{}\n", agent.command, agent.channel, agent.displayName,
                         agent.npmPackage, agent.publicNpmPackage.empty() ? "-" : agent.publicNpmPackage,
                         vx::text::join(agent.purgeAliases, ","));
  }
  return table;
}

bool writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (out) return true;
  std::fprintf(stderr, "vx-docgen: cannot write %s\n", path.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vx-docgen OUT-DIR DATE\n");
    return 2;
  }
  const std::string dir = argv[1];
  vx::cmd::Session session;
  vx::cli::Command root;
  vx::cmd::buildCommandTree(root, session, "vx");

  const vx::cli::ManPageInfo manual{
      .section = 1,
      .date = argv[2],
      .source = std::string("vx ") + vx::cmd::Version,
      .manual = "User Commands",
      .description = kDescription,
      .sections = {environment(), files(), exitStatus(), {"SEE ALSO", "vx-devserver(1)", {}}},
  };
  using vx::cli::CompletionShell;
  const bool ok = writeFile(dir + "/vx.bash", vx::cli::completionScript(root, CompletionShell::Bash, true)) &&
                  writeFile(dir + "/_vx", vx::cli::completionScript(root, CompletionShell::Zsh, true)) &&
                  writeFile(dir + "/vx.fish", vx::cli::completionScript(root, CompletionShell::Fish, true)) &&
                  writeFile(dir + "/vx.1", vx::cli::manPage(root, manual)) &&
                  writeFile(dir + "/agents.tsv", agentsTable());
  return ok ? 0 : 1;
}
