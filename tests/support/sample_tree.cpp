// The sample command tree of the parser's, completion's and manual page's tests.
#include "sample_tree.h"

namespace vx::test {

namespace {

// The flags are given pointers to members of the tree, so the tree has to outlive them and stay at
// one address.
void addFlags(SampleTree& t) {
  t.root.persistentFlags().addBool("json", &t.json, false, "Output raw JSON");
  t.root.persistentFlags().addString("task-id", &t.taskID, "", "Task id");
  t.root.persistentFlags().addString("base-url", &t.baseURL, "", "Base URL");

  cli::FlagSet& file = t.readFile.flags();
  file.addInt("offset", &t.offset, 1, "Line offset", 'o');
  file.addInt("limit", &t.limit, 500, "Line limit");
  file.addDouble("mtime", &t.mtime, 0, "Cached mtime");
  file.addBool("all", &t.all, false, "Read all", 'a');
  file.addString("mode", &t.mode, "text", "Read mode");
  file.addString("workdir", &t.workdir, "", "Working folder: it's \"here\"").completion =
      cli::Completion::Files;
  file.addString("kind", &t.kind, "", "Kind", 'k').completeWith({"content", "files", "files_only"});
  file.addString("where", &t.where, "", "A folder elsewhere");
  file.addString("pages", &t.pages, "", "Pages to read, e.g. `range`");
  // This flag and the one of `del` below write the same field, so `yes` alone does not tell which
  // command was parsed.
  file.addBool("yes", &t.yes, false, "Confirm", 'y');

  t.del.flags().addBool("yes", &t.yes, false, "Skip confirmation", 'y');
  t.del.flags().addBool("dry-run", &t.dryRun, false, "Preview only", 'd');
  // Bound to a field of its own, so a test can tell whether the root's flag or this one took the
  // value.
  t.login.flags().addString("base-url", &t.loginBaseURL, "", "Sign-in URL");
}

}  // namespace

SampleTree::SampleTree(const std::string& name) {
  root.use = name;
  root.shortHelp = "Test tool — reads things";
  root.version = "1.2.3";
  root.persistentPreRun = record("root-pre");

  read.use = "read";
  read.shortHelp = "Read files";
  readFile.use = "file <path>";
  readFile.shortHelp = "Read a file";
  // To roff, a line that starts with a dot or a quote looks like a request, and the single
  // backslash in the last line is the escape character.
  readFile.longHelp =
      "Read a file.\n\n"
      "Modes:\n"
      "  text  → paged\n"
      "  raw   → whole\n"
      ".starts with a dot\n"
      "'starts with a quote\n"
      "back\\slash";
  readFile.args = cli::exactArgs(1);
  // Asks whether the flag was given instead of looking at `mtime`, because `--mtime 0` leaves the
  // same value as the default. Unlike a step from record(), it leaves `args` alone.
  readFile.preRun = [this](cli::Invocation& inv) -> Status {
    events.push_back("file-pre");
    mtimeChanged = inv.command.flagChanged("mtime");
    return {};
  };
  readFile.run = record("file");
  readRaw.use = "raw <\"path\">";
  readRaw.shortHelp = "Read whole";
  readRaw.args = cli::exactArgs(1);
  readRaw.run = record("raw");

  write.use = "write";
  write.shortHelp = "Write files";
  writeFile.use = "file <path> [content]";
  writeFile.shortHelp = "Write a file";
  writeFile.args = cli::rangeArgs(1, 2);
  writeFile.run = record("write-file");

  upload.use = "upload <path...>";
  upload.shortHelp = "Upload files";
  upload.args = cli::minimumArgs(1);
  upload.argCompletion = cli::Completion::Files;
  upload.run = record("upload");

  del.use = "delete <remote-path...>";
  del.shortHelp = "Delete files";
  del.args = cli::minimumArgs(1);
  del.run = record("delete");

  forget.use = "forget [name]...";
  forget.shortHelp = "Forget names";
  forget.argCompletion = cli::Completion::Choices;
  forget.argChoices = {"cc", "claude-code", "hermes"};
  forget.run = record("forget");

  login.use = "login <token>";
  login.shortHelp = "Sign in";
  login.args = cli::exactArgs(1);
  login.persistentPreRun = record("login-pre");
  login.run = record("login");

  logout.use = "logout";
  logout.shortHelp = "Sign out";
  logout.args = cli::noArgs();
  logout.run = record("logout");

  list.use = "list";
  list.shortHelp = "List spaces";
  list.args = cli::arbitraryArgs();
  list.persistentPreRun = record("auth-pre");
  list.run = record("list");

  failing.use = "fail";
  failing.shortHelp = "Always fails";
  // Written out because record() only makes steps that succeed. The event goes in before the error
  // is returned, so a test can see that the step ran.
  failing.run = [this](cli::Invocation&) -> Status {
    events.push_back("fail");
    return fail("boom: bad");
  };

  secret.use = "secret";
  secret.shortHelp = "Secret";
  secret.hidden = true;
  secret.run = record("secret");

  addFlags(*this);
  root.addCommand(read);
  read.addCommand(readFile);
  read.addCommand(readRaw);
  root.addCommand(write);
  write.addCommand(writeFile);
  // Pointers, because a list of the commands themselves would hold copies, and the root would be
  // given those instead of the members.
  for (cli::Command* c : {&upload, &del, &forget, &login, &logout, &list, &failing, &secret})
    root.addCommand(*c);
  cli::addDefaultCommands(root);
}

// The step keeps its own copy of `name`, a parameter that is gone once this returns, but reaches
// the tree through `this`. Events pile up while `args` is overwritten: after steps a and b,
// `events` is {a, b} and `args` holds what b was given.
cli::Step SampleTree::record(std::string name) {
  return [this, name](cli::Invocation& inv) -> Status {
    events.push_back(name);
    args = inv.args;
    return {};
  };
}

}  // namespace vx::test
