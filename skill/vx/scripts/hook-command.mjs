// vx's hook commands in the agent hosts' settings files: how a command names the hook script, how
// one of vx's is told from every other, and a settings text without vx's. For vx's installer and
// its removal script; every skill folder carries its own copy beside purge.mjs. vx's own
// registration for Claude Code writes and reads the commands by the same rules.

import path from "node:path";

import { onlyMember, parsePlainJson, parseSpans, withoutElement } from "./json-text.mjs";

// The hook script's file name in the shared skill folder's hooks folder.
export const HOOK_SCRIPT = "run-hook.cmd";
const WINDOWS = process.platform === "win32";

// The hook script of the shared skill folder under `skillRoot`.
export const hookScriptIn = (skillRoot) => path.join(skillRoot, "vx", "hooks", HOOK_SCRIPT);

// `file` as one word that the host's shell reads back as exactly `file`: in single quotes for sh;
// on Windows, where Git Bash and cmd both read the line, with forward slashes in double quotes.
// Throws for what that form cannot carry.
export function quotedHookScript(file, windows = WINDOWS) {
  const refused = /[\r\n]/.test(file) ? "a line break" : windows ? /[$`"]/.exec(file)?.[0] : undefined;
  if (refused) {
    const what = refused === '"' ? `a '"'` : refused.length === 1 ? `a "${refused}"` : refused;
    throw new Error(
      `the hook script's path ${JSON.stringify(file)} cannot be written safely in a hook command (it holds ${what})`,
    );
  }
  if (windows) return `"${file.replaceAll("\\", "/")}"`;
  return `'${file.replaceAll("'", "'\\''")}'`;
}

// The first word of `command` as sh reads it, quotes removed; null when that word is known only
// when it runs (an expansion, an unclosed quote) or there is none.
function programWord(command) {
  let i = 0;
  while (command[i] === " " || command[i] === "\t") i++;
  let word = "";
  let any = false;
  for (; i < command.length && !" \t\n;&|<>()".includes(command[i]); i++) {
    any = true;
    const c = command[i];
    if (c === "'") {
      const close = command.indexOf("'", i + 1);
      if (close < 0) return null;
      word += command.slice(i + 1, close);
      i = close;
    } else if (c === '"') {
      for (i++; ; i++) {
        if (i >= command.length || command[i] === "$" || command[i] === "`") return null;
        if (command[i] === '"') break;
        if (command[i] === "\\" && i + 1 < command.length && '$`"\\\n'.includes(command[i + 1])) {
          if (command[++i] !== "\n") word += command[i];
          continue;
        }
        word += command[i];
      }
    } else if (c === "\\") {
      if (++i >= command.length) return null;
      if (command[i] !== "\n") word += command[i];
    } else if ("$`*?[{".includes(c) || (c === "~" && word === "")) {
      return null;
    } else {
      word += c;
    }
  }
  return any ? word : null;
}

// `p` as paths compare here: on Windows "\" is "/" and letter case does not count.
const comparable = (p) => (WINDOWS ? p.replaceAll("\\", "/").toLowerCase() : p);

// Whether `command` runs the hook script `script`: its program word names it (quoted as vx writes
// it now, or not), or `script` as it is stands first and a blank or nothing follows (as vx wrote
// commands before it quoted them). A command naming the script only in a later word does not.
export function runsHookScript(command, script) {
  const word = programWord(command);
  if (word !== null && comparable(word) === comparable(script)) return true;
  if (comparable(command.slice(0, script.length)) !== comparable(script)) return false;
  return command.length === script.length || command[script.length] === " " || command[script.length] === "\t";
}

// The settings text `text` without vx's hooks, those whose command `isOwn`: an entry left without
// hooks goes, an event left without entries goes, and so does a "hooks" object left empty; every
// other hook stays, also in the same entry, byte for byte. Throws for a text that is not plain
// JSON, saying how to go on.
export function withoutOwnHooks(text, isOwn) {
  try {
    parsePlainJson(text);
  } catch (err) {
    throw new Error(`${err.message}; remove vx's hooks by hand`);
  }
  const own = (hook) => typeof hook?.command === "string" && isOwn(hook.command);
  // One element at a time, parsed again after each cut: the files are small.
  for (let cuts = 0; ; cuts++) {
    const doc = parseSpans(text);
    const hooksMember = onlyMember(doc, "hooks");
    const hooks = hooksMember?.value;
    if (!hooks?.members) return text;
    // An empty "hooks" that was not empty before held only vx's hooks.
    if (hooks.members.length === 0) return cuts > 0 ? withoutElement(text, doc, doc.members.indexOf(hooksMember)) : text;
    let cut = null;
    hooks.members.forEach((event, e) => {
      const entries = event.value.items ?? [];
      entries.forEach((entry, n) => {
        const inner = onlyMember(entry, "hooks")?.value;
        (inner?.items ?? []).forEach((hook, k) => {
          if (cut !== null || !own(JSON.parse(text.slice(hook.start, hook.end)))) return;
          if (inner.items.length > 1) cut = withoutElement(text, inner, k);
          else if (entries.length > 1) cut = withoutElement(text, event.value, n);
          else cut = withoutElement(text, hooks, e);
        });
      });
    });
    if (cut === null) return text;
    text = cut;
  }
}
