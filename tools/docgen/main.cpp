// vx-docgen: writes vx's shell-completion scripts and manual page from the command tree that
// parses vx's command line, so they cannot drift from it. The page's prose is the roff of
// vx.1.in beside this file; its synopsis, options and commands come from the tree, its
// environment variables and exit statuses from the tables the code reads them from. Runs at build
// time; nothing of vx's run-time rules (task id, space, credentials) applies, because no command
// runs.
//
//   vx-docgen OUT-DIR DATE MAN-TEMPLATE
//       writes OUT-DIR/vx.bash, OUT-DIR/_vx, OUT-DIR/vx.fish, OUT-DIR/vx.1 from MAN-TEMPLATE, and
//       OUT-DIR/agents.tsv, the agent table
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/exit.h"
#include "base/variables.h"
#include "cli/command.h"
#include "cli/completion.h"
#include "cli/man.h"
#include "cmd/root.h"
#include "cmd/session.h"
#include "config/agents.h"
#include "text/strings.h"

namespace {

using vx::cli::ManItem;

// ENVIRONMENT: the variables vx reads, as their table describes them.
std::string environment() {
  std::vector<ManItem> items;
  for (const vx::env::Documented& entry : vx::env::documentedVariables()) {
    std::string names;
    for (const char* name : entry.names) names += (names.empty() ? "" : ", ") + std::string(name);
    items.push_back({names, std::string(entry.meaning)});
  }
  return vx::cli::manItems(items);
}

// EXIT STATUS: vx's own statuses, then the codes a remote run passes on.
std::string exitStatus() {
  std::vector<ManItem> items;
  for (int code = 0;; ++code) {
    const std::string_view meaning = vx::exitStatusMeaning(static_cast<vx::ExitStatus>(code));
    if (meaning.empty()) break;
    items.push_back({std::to_string(code), std::string(meaning)});
  }
  items.push_back({"other", std::string(vx::kPassedOnStatusMeaning)});
  return vx::cli::manItems(items);
}

std::optional<std::string> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (in) return text.str();
  std::fprintf(stderr, "vx-docgen: cannot read %s\n", path.c_str());
  return std::nullopt;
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

// The manual page: the template at `templatePath` filled from `root` and the tables.
std::optional<std::string> manual(const vx::cli::Command& root, const std::string& templatePath,
                                  const std::string& date) {
  const std::optional<std::string> page = readFile(templatePath);
  if (!page) return std::nullopt;
  vx::Result<std::string> filled = vx::cli::manPage(root, *page,
                                                    {{"DATE", vx::cli::manText(date)},
                                                     {"VERSION", vx::cli::manText(vx::cmd::Version)},
                                                     {"ENVIRONMENT", environment()},
                                                     {"EXIT_STATUS", exitStatus()}});
  if (filled) return *filled;
  std::fprintf(stderr, "vx-docgen: %s: %s\n", templatePath.c_str(), filled.error().message.c_str());
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: vx-docgen OUT-DIR DATE MAN-TEMPLATE\n");
    return 2;
  }
  const std::string dir = argv[1];
  vx::cmd::Session session;
  vx::cli::Command root;
  vx::cmd::buildCommandTree(root, session, "vx");

  const std::optional<std::string> page = manual(root, argv[3], argv[2]);
  using vx::cli::CompletionShell;
  const bool ok = page &&
                  writeFile(dir + "/vx.bash", vx::cli::completionScript(root, CompletionShell::Bash, true)) &&
                  writeFile(dir + "/_vx", vx::cli::completionScript(root, CompletionShell::Zsh, true)) &&
                  writeFile(dir + "/vx.fish", vx::cli::completionScript(root, CompletionShell::Fish, true)) &&
                  writeFile(dir + "/vx.1", *page) && writeFile(dir + "/agents.tsv", agentsTable());
  return ok ? 0 : 1;
}
