#!/usr/bin/env node
// vx's check before the agent host runs a shell command. vx holds back web-visible writes and
// patches, uploads and deletes until --yes confirms them, and only the user may give that yes.
// When the command runs vx with --yes on such an action, this prints the host's "ask" decision,
// naming the command, the paths and the space, so that the person decides; everything else
// passes silently. run-hook.cmd hands it only commands that may run vx with --yes.

import { readEvent } from "./lib/event.mjs";
import { programRuns } from "./lib/programs.mjs";
import { consentRequest } from "./lib/vx-consent.mjs";

try {
  const command = readEvent()?.tool_input?.command;
  if (typeof command === "string") {
    const requests = programRuns(command)
      .map((run) => consentRequest(run, process.env))
      .filter(Boolean);
    if (requests.length) {
      const decision = {
        hookEventName: "PreToolUse",
        permissionDecision: "ask",
        permissionDecisionReason: `${requests.join(" ")} Allow it only if you agreed to this.`,
      };
      process.stdout.write(`${JSON.stringify({ hookSpecificOutput: decision })}\n`);
    }
  }
} catch {
  // A command this cannot read is left to the host's own rules.
}
