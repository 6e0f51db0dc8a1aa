// The parser's own commands: `help` and `completion`.
#include <fmt/format.h>

#include "cli/command.h"
#include "cli/completion.h"
#include "text/format.h"
#include "text/strings.h"

namespace vx::cli {

namespace {

// Builds a `help` command and a `completion` command with one subcommand per shell, and puts both
// under a root that takes ownership of them. addDefaultCommands() only wires them up; the output
// is made later, when a run step passes that same root to findTarget() or completionScript(). Each
// row of the shell table supplies a subcommand's name, long help and generator choice.
struct ShellInfo {
  CompletionShell shell;
  const char* name;
  const char* longHelp;  // !NAME! stands for the root's name
};

constexpr ShellInfo kShells[] = {
    {CompletionShell::Bash, "bash", R"(Generate the autocompletion script for the bash shell.

To load completions in your current shell session:

	source <(!NAME! completion bash)

To load completions for every new session, execute once:

#### Linux:

	!NAME! completion bash > /etc/bash_completion.d/!NAME!

#### macOS:

	!NAME! completion bash > $(brew --prefix)/etc/bash_completion.d/!NAME!

You will need to start a new shell for this setup to take effect.
)"},
    {CompletionShell::Zsh, "zsh", R"(Generate the autocompletion script for the zsh shell.

If shell completion is not already enabled in your environment you will need
to enable it.  You can execute the following once:

	echo "autoload -U compinit; compinit" >> ~/.zshrc

To load completions in your current shell session:

	source <(!NAME! completion zsh)

To load completions for every new session, execute once:

#### Linux:

	!NAME! completion zsh > "${fpath[1]}/_!NAME!"

#### macOS:

	!NAME! completion zsh > $(brew --prefix)/share/zsh/site-functions/_!NAME!

You will need to start a new shell for this setup to take effect.
)"},
    {CompletionShell::Fish, "fish", R"(Generate the autocompletion script for the fish shell.

To load completions in your current shell session:

	!NAME! completion fish | source

To load completions for every new session, execute once:

	!NAME! completion fish > ~/.config/fish/completions/!NAME!.fish

You will need to start a new shell for this setup to take effect.
)"},
    {CompletionShell::PowerShell, "powershell", R"(Generate the autocompletion script for powershell.

To load completions in your current shell session:

	!NAME! completion powershell | Out-String | Invoke-Expression

To load completions for every new session, add the output of the above command
to your powershell profile.
)"},
};

// Resolves the words after `help` by the walk execute() uses, so `help read file` describes the
// command that `read file` would run. With no words the walk stays at the root, whose own help is
// printed.
Status runHelp(Command& root, Invocation& inv) {
  const Target target = findTarget(root, inv.args);
  if (target.unknownCommand) {
    std::vector<std::string> topics;
    for (const std::string& a : inv.args) topics.push_back(text::quoteBackOrDouble(a));
    inv.io.err.write(fmt::format("Unknown help topic [{}]\n", text::join(topics, " ")));
    inv.io.err.write(root.usageText());
    // Success even for an unknown topic: execute() prints any error a step returns, which would
    // add a second message below this one.
    return {};
  }
  inv.io.out.write(target.command->helpText());
  return {};
}

// The persistent pre-run of the parser's own commands. Help and completion scripts need nothing
// that a program's own pre-run checks or sets up, and being the nearest, this one stands in for it.
Status nothingToPrepare(Invocation&) { return {}; }

}  // namespace

void addDefaultCommands(Command& root) {
  // Tests the marker and not the name, so a command merely called `help` does not count. A later
  // call finds the marked one and adds neither command again.
  for (const Command* c : root.commands()) {
    if (c->isHelpCommand_) return;
  }

  auto help = std::make_unique<Command>();
  help->use = "help [command]";
  help->shortHelp = "Help about any command";
  help->dynamicLongHelp_ = [](const Command& c) {
    return fmt::format(
        "Help provides help for any command in the application.\nSimply type {} help [path to command] for "
        "full details.",
        c.root().name());
  };
  help->isHelpCommand_ = true;
  help->persistentPreRun = nothingToPrepare;
  help->run = [&root](Invocation& inv) { return runHelp(root, inv); };
  root.addOwnedCommand(std::move(help));

  auto completion = std::make_unique<Command>();
  completion->use = "completion";
  completion->shortHelp = "Generate the autocompletion script for the specified shell";
  completion->dynamicLongHelp_ = [](const Command& c) {
    return fmt::format(
        "Generate the autocompletion script for {} for the specified shell.\n"
        "See each sub-command's help for details on how to use the generated script.\n",
        c.root().name());
  };
  // The shell subcommands set no persistent pre-run, so this one is the nearest for them as well.
  completion->persistentPreRun = nothingToPrepare;
  for (const ShellInfo& info : kShells) {
    auto sub = std::make_unique<Command>();
    sub->use = info.name;
    sub->shortHelp = fmt::format("Generate the autocompletion script for {}", info.name);
    // Captures just the pointer, which stays valid because the literal lives as long as the
    // program. With a root named vx, "!NAME! completion bash" is shown as "vx completion bash".
    sub->dynamicLongHelp_ = [longHelp = info.longHelp](const Command& c) {
      return text::replaceAll(longHelp, "!NAME!", c.root().name());
    };
    sub->args = noArgs();
    sub->disableFlagsInUseLine = true;
    // A null target gives the flag its own storage. The reference outlives this loop pass because
    // the set holds its flags by unique_ptr, and moving `sub` does not move the command itself.
    Flag& noDescriptions =
        sub->flags().addBool("no-descriptions", nullptr, false, "disable completion descriptions");
    sub->run = [&root, &noDescriptions, shell = info.shell](Invocation& inv) -> Status {
      // Read at run time, after the parse, and inverted: without the flag, false turns into
      // descriptions on. The bash generator takes no such setting, so there the flag changes
      // nothing.
      inv.io.out.write(completionScript(root, shell, !*noDescriptions.boolTarget));
      return {};
    };
    completion->addOwnedCommand(std::move(sub));
  }
  root.addOwnedCommand(std::move(completion));
}

}  // namespace vx::cli
