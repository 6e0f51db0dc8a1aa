// What vx sets up for Codex, for vx's installer and its removal script: the rules by which Codex
// asks the user before a vx command that confirms with --yes what vx holds back, and vx's hooks
// in Codex's hooks.json. Codex ignores a hook's "ask", so the hook turns away any other spelling
// of such a command, and the rules give the one spelling they match a real prompt. Every skill
// folder carries its own copy beside purge.mjs.

import path from "node:path";

import { quotedHookScript, runsHookScript, withoutOwnHooks } from "./hook-command.mjs";
import { laidOut, parsePlainJson, withListItem } from "./json-text.mjs";

// Codex's own folder: $CODEX_HOME when it is a full path, else ~/.codex.
export function codexHome(home, env = process.env) {
  return env.CODEX_HOME && path.isAbsolute(env.CODEX_HOME) ? env.CODEX_HOME : path.join(home, ".codex");
}

export const rulesFile = (codexDir) => path.join(codexDir, "rules", "vx.rules");
export const hooksFile = (codexDir) => path.join(codexDir, "hooks.json");

// The first line of vx's rules file: the whole file is vx's.
const RULES_HEADER = "# vx's rules for Codex, written by vx's installer; `vx-codex purge codex` removes this file.";

const JUSTIFICATION = "vx holds back web-visible writes and patches, uploads and deletes until the user says yes";

// Codex checks each rule's match and not_match examples when it loads the file.
const RULES = [
  {
    pattern: '[["vx-codex", "vx"], "write", ["file", "patch"], "--yes"]',
    match: ["vx-codex write file --yes notes/plan.md", "vx write patch --yes"],
    notMatch: [
      "vx-codex write file notes/plan.md --yes",
      "vx-codex write file --temporary notes/plan.md",
      "vx-codex read file notes/plan.md",
    ],
  },
  {
    pattern: '[["vx-codex", "vx"], ["upload", "delete"], "--yes"]',
    match: ["vx-codex delete --yes docs/old.md", "vx upload --yes ./notes"],
    notMatch: ["vx-codex delete docs/old.md", "vx-codex delete docs/old.md --yes"],
  },
];

const starlarkList = (texts) => `[${texts.map((t) => JSON.stringify(t)).join(", ")}]`;

export function rulesText() {
  const rules = RULES.map(
    (rule) =>
      `prefix_rule(\n    pattern = ${rule.pattern},\n    decision = "prompt",\n    justification = ${JSON.stringify(JUSTIFICATION)},\n` +
      `    match = ${starlarkList(rule.match)},\n    not_match = ${starlarkList(rule.notMatch)},\n)\n`,
  );
  return [
    `${RULES_HEADER}\n# Codex asks the user before a vx command with --yes right after its command words runs.\n`,
    ...rules,
  ].join("\n");
}

// Whether the rules file text `text` is vx's.
export const isOwnRules = (text) => text.startsWith(`${RULES_HEADER}\n`);

// The hooks file text `text` (empty for none) with vx's two hooks, which run `script` under
// Codex's command, in place of any of vx's before; every other hook and key stays as written.
// Throws for a text that vx does not edit, saying why.
export function hooksWithVx(text, script) {
  const word = quotedHookScript(script);
  const hook = (event) => ({ type: "command", command: `${word} ${event} vx-codex` });
  const fresh = !text.trim();
  if (fresh) text = "{}\n";
  const value = parsePlainJson(text);
  if (value === null || typeof value !== "object" || Array.isArray(value)) throw new Error("it holds no JSON object");
  text = withoutOwnHooks(text, (command) => runsHookScript(command, script));
  text = withListItem(text, ["hooks", "SessionStart"], { hooks: [hook("session-start")] }).text;
  text = withListItem(text, ["hooks", "PreToolUse"], { matcher: "Bash", hooks: [hook("pre-tool-use-vx")] }).text;
  return fresh ? laidOut(text) : text;
}
