// What the manual page says of each environment variable vx reads.
#include "base/variables.h"

namespace vx::env {

// Every caller gets a reference to the same table, whose order is the page's order, so moving an
// entry moves it on the page. Variables that share one explanation stand together in one entry.
// Lower-case spellings get no name of their own here: the text of their entry mentions them.
const std::vector<Documented>& documentedVariables() {
  // Built on the first call and kept until the program ends. The names and meanings point at
  // string literals, so nothing in an entry can dangle. Adjacent literals join without a
  // separator, so each piece but the last must end in its own space.
  static const std::vector<Documented> entries = {
      {{kTaskID}, "The task identifier when --task-id is empty."},
      {{kSpaceRoot}, "The space root when --space-root is empty."},
      {{kBaseURL},
       "The service's base URL. When set it wins over --base-url for the tool commands; for login a "
       "non-blank "
       "--base-url wins over it."},
      {{kSpaceToken, kSpaceEnv},
       "A token and its application environment (dev, test or prod) supplied by the host platform (also read "
       "in lower case). The token is used, ahead of the credentials file, only while the environment is set "
       "too."},
      {{kAgent},
       "The agent host: cc (or claude, claudecode, claude-code), codex, hermes or openclaw. It sets the "
       "command "
       "name shown in help and the sign-in hint."},
      {{kClaudePluginRoot, kPluginRoot, kHermesHome, kOpenClawHome, kOpenClawStateDir, kOpenClawConfigPath},
       "Set by the agent hosts; any of them names Claude Code, Hermes or OpenClaw as the host when VX_AGENT "
       "does not."},
      {{kCodexThreadId},
       "Set by Codex for its commands: the task identifier under Codex (as vx-codex, or on the codex "
       "channel) when neither --task-id nor VX_TASK_ID gives one."},
      {{kCodexSandboxNetworkDisabled},
       "Set to 1 by Codex inside a sandbox without network access: a request that cannot connect then adds "
       "a hint on how to allow it."},
      {{kHttpsProxy, kHttpProxy, kNoProxy}, "Proxies for the service's requests (also read in lower case)."},
      {{kUserProfile}, "The home directory when set; otherwise the account's home directory, then HOME."},
  };
  // The reference stays valid for callers to keep, as the table is const and never rebuilt.
  return entries;
}

}  // namespace vx::env
