// Shell-completion scripts: each shell's generator lives in its own file.
#include "cli/completion.h"

#include "cli/completion/shells.h"

namespace vx::cli {

std::string completionScript(const Command& root, Shell shell, bool descriptions) {
  switch (shell) {
    case Shell::Bash:
      return completion::bashScript(root);
    case Shell::Zsh:
      return completion::zshScript(root, descriptions);
    case Shell::Fish:
      return completion::fishScript(root, descriptions);
    case Shell::PowerShell:
      return completion::powershellScript(root, descriptions);
  }
  return "";
}

}  // namespace vx::cli
