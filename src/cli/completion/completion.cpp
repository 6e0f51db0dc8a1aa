// Shell-completion scripts: each shell's generator lives in its own file.
#include "cli/completion.h"

#include "cli/completion/shells.h"

namespace vx::cli {

std::string completionScript(const Command& root, CompletionShell shell, bool descriptions) {
  switch (shell) {
    case CompletionShell::Bash:
      return completion::bashScript(root);
    case CompletionShell::Zsh:
      return completion::zshScript(root, descriptions);
    case CompletionShell::Fish:
      return completion::fishScript(root, descriptions);
    case CompletionShell::PowerShell:
      return completion::powershellScript(root, descriptions);
  }
  return "";
}

}  // namespace vx::cli
