// The command-line parser over a small tree shaped like a real client: any argument list is
// parsed, run or refused without a fault, and parsing the same list again gives the same
// output, so every parse starts from the defaults.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command.h"
#include "text/strings.h"

namespace {

using vx::cli::Command;

struct Tree {
  Command root, read, readFile, write, writeFile, del, login, logout, failing, secret;
  bool json = false, all = false, yes = false;
  std::string taskID, mode, loginURL;
  int64_t offset = 0;
  double mtime = 0;

  Tree() {
    // Each run step prints what it received, so a flag left over from an earlier parse shows.
    auto echo = [this](vx::cli::Invocation& inv) -> vx::Status {
      std::string line = inv.command.commandPath() + " json=" + (json ? "1" : "0") + " task=" + taskID +
                         " mode=" + mode + " offset=" + std::to_string(offset) +
                         " mtime=" + std::to_string(mtime) + " all=" + (all ? "1" : "0") +
                         " yes=" + (yes ? "1" : "0") + " url=" + loginURL;
      for (const std::string& arg : inv.args) line += " [" + arg + "]";
      inv.io.out.write(line + "\n");
      return {};
    };
    root.use = "vxf";
    root.shortHelp = "Fuzzed tool";
    root.version = "0.0.1";
    root.persistentPreRun = [](vx::cli::Invocation&) -> vx::Status { return {}; };
    root.persistentFlags().addBool("json", &json, false, "Output raw JSON");
    root.persistentFlags().addString("task-id", &taskID, "", "Task `id`", 't');

    read.use = "read";
    read.shortHelp = "Read files";
    readFile.use = "file <path>";
    readFile.shortHelp = "Read a file";
    readFile.args = vx::cli::exactArgs(1);
    readFile.run = echo;
    readFile.flags().addInt("offset", &offset, 1, "Line offset", 'o');
    readFile.flags().addDouble("mtime", &mtime, 0, "Cached mtime");
    readFile.flags().addBool("all", &all, false, "Read all", 'a');
    readFile.flags().addString("mode", &mode, "text", "Read `mode`", 'm');

    write.use = "write";
    write.shortHelp = "Write files";
    writeFile.use = "file <path> [content]";
    writeFile.shortHelp = "Write a file";
    writeFile.args = vx::cli::rangeArgs(1, 2);
    writeFile.run = echo;

    del.use = "delete <remote-path...>";
    del.shortHelp = "Delete files";
    del.args = vx::cli::minimumArgs(1);
    del.run = echo;
    del.flags().addBool("yes", &yes, false, "Skip confirmation", 'y');

    login.use = "login <token>";
    login.shortHelp = "Sign in";
    login.args = vx::cli::exactArgs(1);
    login.run = echo;
    login.flags().addString("base-url", &loginURL, "", "Sign-in URL");

    logout.use = "logout";
    logout.shortHelp = "Sign out";
    logout.args = vx::cli::noArgs();
    logout.run = echo;

    failing.use = "fail";
    failing.shortHelp = "Always fails";
    failing.run = [](vx::cli::Invocation&) -> vx::Status { return std::unexpected(vx::Error{"boom: bad"}); };

    secret.use = "secret";
    secret.shortHelp = "Secret";
    secret.hidden = true;
    secret.run = echo;

    root.addCommand(read);
    read.addCommand(readFile);
    root.addCommand(write);
    write.addCommand(writeFile);
    for (Command* c : {&del, &login, &logout, &failing, &secret}) root.addCommand(*c);
    vx::cli::addDefaultCommands(root);
  }
};

struct Run {
  bool ok;
  std::string out, err;
  bool operator==(const Run&) const = default;
};

Run execute(Tree& tree, const std::vector<std::string>& args) {
  vx::StringWriter out, err;
  std::istringstream in;
  vx::Streams io{out, err, in};
  bool ok = static_cast<bool>(vx::cli::execute(tree.root, args, io));
  return {ok, out.text(), err.text()};
}

}  // namespace

// The input holds one argument per line.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Tree tree;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args;
  if (!input.empty()) args = vx::text::split(input, '\n');
  if (execute(tree, args) != execute(tree, args)) std::abort();
  return 0;
}
