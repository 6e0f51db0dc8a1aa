// vx's consent plugin for OpenClaw. OpenClaw runs no command hooks around its tools, so this
// plugin stands in for vx's hook script there: before each `exec` call it asks the vx program
// whether the command confirms with --yes what vx holds back, and turns vx's "ask" into an
// approval request (OpenClaw refuses the call where no one can approve it). It also hands
// OpenClaw's session id to the commands as VX_TASK_ID, which OpenClaw gives them no other way.
// install-skills.mjs puts it in the vx-openclaw skill folder and names it in OpenClaw's config.

import { spawn } from "node:child_process";
import os from "node:os";
import path from "node:path";

const COMMAND = "vx-openclaw";

// The programs that may judge, first found, as the hook script looks for them: vx, the host's
// command, then the program the package put in the skill folder. OpenClaw loads this module from
// a copy of its own, away from the skill folder, so that folder is found from the home by vx's
// rule (home.mjs, which the copy does not carry): USERPROFILE, else HOME (not on Windows), else
// the account's; a home that is not a full path names no folder.
export function programs(env = process.env, platform = process.platform) {
  const windows = platform === "win32";
  const paths = windows ? path.win32 : path.posix;
  const home = env.USERPROFILE || (!windows && env.HOME) || os.homedir();
  if (!paths.isAbsolute(home)) return ["vx", COMMAND];
  return ["vx", COMMAND, paths.join(home, ".agents", "skills", COMMAND, "bin", windows ? `${COMMAND}.exe` : COMMAND)];
}

// What the hook script answers when no program could judge a command that names vx.
const UNJUDGED =
  "This command names vx, and vx's hook could not run vx to tell whether it confirms with --yes what vx holds back. Allow it only if you agreed to this.";

// Runs `program` with the event on standard input; its standard output, or null when it is not
// there to run. Any other failure throws.
function ask(program, event, signal) {
  return new Promise((resolve, reject) => {
    // AbortSignal's time-out keeps no process alive, as spawn's own would after a failed start.
    const limit = AbortSignal.timeout(30_000);
    const child = spawn(program, ["hook-pre-tool-use", COMMAND], {
      stdio: ["pipe", "pipe", "ignore"],
      signal: signal ? AbortSignal.any([signal, limit]) : limit,
    });
    let out = "";
    child.stdout.setEncoding("utf8");
    child.stdout.on("data", (chunk) => (out += chunk));
    child.on("error", (err) => (err.code === "ENOENT" ? resolve(null) : reject(err)));
    child.on("close", (status) => (status === 0 ? resolve(out) : reject(new Error(`${program} ended with status ${status}`))));
    child.stdin.on("error", () => {});
    child.stdin.end(JSON.stringify(event));
  });
}

// vx's answer for `command`: { decision, reason } or null when vx lets it run.
export async function judge(command, signal, candidates = programs()) {
  const event = { hook_event_name: "PreToolUse", tool_name: "Bash", tool_input: { command } };
  for (const program of candidates) {
    let out;
    try {
      out = await ask(program, event, signal);
    } catch {
      break;
    }
    if (out === null) continue;
    if (!out.trim()) return null;
    try {
      const answer = JSON.parse(out).hookSpecificOutput ?? {};
      return { decision: answer.permissionDecision, reason: answer.permissionDecisionReason ?? "" };
    } catch {
      break;
    }
  }
  return /vx/i.test(command) ? { decision: "ask", reason: UNJUDGED } : null;
}

// OpenClaw's answer for vx's.
export function policyFor(verdict) {
  if (!verdict) return undefined;
  if (verdict.decision === "deny") return { block: true, blockReason: verdict.reason };
  if (verdict.decision !== "ask") return undefined;
  return {
    requireApproval: {
      title: "vx asks before this command",
      description: verdict.reason,
      severity: "warning",
      allowedDecisions: ["allow-once", "deny"],
    },
  };
}

export default {
  id: "vx-consent",
  name: "vx consent",
  description: "Asks the user before vx-openclaw changes what others can see in the team's shared knowledge store.",
  register(api) {
    api.on(
      "before_tool_call",
      async (event, ctx) => {
        const command = event.params?.command;
        if (event.toolName !== "exec" || typeof command !== "string" || (event.toolKind ?? ctx?.toolKind) === "code_mode_exec")
          return undefined;
        return policyFor(await judge(command, ctx?.abortSignal));
      },
      { matcher: ["exec"], priority: 50 },
    );
    // A task id the user set stays theirs.
    api.on("resolve_exec_env", (_event, ctx) =>
      !process.env.VX_TASK_ID && ctx?.sessionId ? { VX_TASK_ID: ctx.sessionId } : undefined,
    );
  },
};
