// Which vx command lines confirm on their own, with --yes, an action that vx holds back until the
// user agrees: a write or patch of web-visible files, an upload, a delete. It reads the command
// line as vx's parser does, with the flags of each command, so that it asks exactly where vx
// would have asked for --yes.

import { programName } from "./programs.mjs";

const NAMES = new Set(["vx", "vx-codex", "vx-hermes", "vx-openclaw"]);

// Every command path (groups included) with the flags that take a value; all other flags are
// switches. The root's flags are inherited everywhere.
const VALUE_FLAGS = {
  "": ["base-url", "space-root", "task-id"],
  read: [],
  "read file": ["offset", "limit", "mtime", "pages", "sheet", "range", "slides", "paragraphs"],
  "read raw": ["mtime"],
  write: [],
  "write file": ["mtime"],
  "write patch": ["old", "new", "patch", "mtime"],
  search: ["glob", "type", "max", "context", "output", "offset", "timeout", "root"],
  exec: [],
  "exec cmd": ["workdir", "timeout", "intent"],
  "exec code": ["lang", "timeout", "intent"],
  list: ["role"],
  upload: ["dest-dir"],
  delete: [],
  login: ["base-url"],
  logout: [],
  purge: [],
  symbol_link: [],
  help: [],
  completion: [],
};
const SHORT_FLAGS = { y: "yes", h: "help", v: "version" };
const TRUE_WORDS = ["1", "t", "T", "TRUE", "true", "True"];
const PATCH_FILE_HEADERS = ["*** Add File:", "*** Delete File:", "*** Update File:", "*** Move to:"];

// The commands that vx holds back without --yes: how many paths each takes, and what it would do
// with them (null when vx would not have asked).
const HELD_BACK = {
  "write file": { arity: [1, 2], action: writeFileAction },
  "write patch": { arity: [1, 1], action: writePatchAction },
  upload: { arity: [1, Infinity], action: uploadAction },
  delete: { arity: [1, Infinity], action: deleteAction },
};

/**
 * Why the person should be asked before `run`, or null when it is not a vx command that confirms
 * a held-back action with --yes.
 * @param {import("./programs.mjs").ProgramRun} run
 * @param {Record<string, string|undefined>} hookEnv the hook's own environment
 * @returns {string|null}
 */
export function consentRequest(run, hookEnv) {
  const name = programName(run.argv[0]);
  if (!NAMES.has(name)) return null;
  const line = parseCommandLine(run.argv.slice(1));
  const held = HELD_BACK[line.path];
  if (!held || !flagOn(line, "yes", true) || flagOn(line, "help", false)) return null;
  const [min, max] = held.arity;
  const n = line.args.length;
  if (!line.args.some((w) => w.splits) && (n < min || n > max)) return null;
  const action = held.action(line);
  if (!action) return null;
  return `${name} ${line.path} --yes would ${action} in ${spaceOf(line, run.env, hookEnv)}.`;
}

/**
 * Whether vx keeps `p` in the task's scratch area: its first element, once cleaned, is ".vx_tmp".
 * @param {string} p a path within the space
 */
function isScratchPath(p) {
  return cleanSlashPath(p.startsWith("/") ? p.slice(1) : p).split("/")[0] === ".vx_tmp";
}

/**
 * The files that a patch text names, in its file headers. A typed "\n" counts as a line break
 * too: better to ask once too often than to miss a file.
 * @param {string} patch
 */
function patchFiles(patch) {
  const files = [];
  for (const raw of patch.split(/\n|\\n/)) {
    const line = raw.trim();
    const header = PATCH_FILE_HEADERS.find((h) => line.startsWith(h));
    const file = header ? line.slice(header.length).trim() : "";
    if (file) files.push(file);
  }
  return files;
}

// The command path, its flags (the last value of each) and its arguments, as vx's parser finds
// them. A flag the table does not know is taken for a switch.
function parseCommandLine(words) {
  let path = "";
  let descending = true;
  const rest = [];
  for (let i = 0; i < words.length; i++) {
    const text = words[i].text;
    if (text === "--") {
      rest.push(...words.slice(i));
      break;
    }
    if (text.length > 1 && text.startsWith("-")) {
      rest.push(words[i]);
      if (takesValue(path, text, true) && i + 1 < words.length) rest.push(words[++i]);
      continue;
    }
    const child = path ? `${path} ${text}` : text;
    if (descending && Object.hasOwn(VALUE_FLAGS, child)) {
      path = child;
      continue;
    }
    descending = false;
    rest.push(words[i]);
  }
  return { path, ...parseFlags(path, rest) };
}

function parseFlags(path, words) {
  const flags = new Map();
  const args = [];
  for (let i = 0; i < words.length; i++) {
    const word = words[i];
    const text = word.text;
    if (text === "--") {
      args.push(...words.slice(i + 1));
      break;
    }
    if (text.length < 2 || text[0] !== "-") {
      args.push(word);
    } else if (text[1] === "-") {
      const eq = text.indexOf("=");
      const name = text.slice(2, eq < 0 ? undefined : eq);
      if (eq >= 0) flags.set(name, { ...word, text: text.slice(eq + 1) });
      else if (takesValue(path, text, false)) flags.set(name, words[++i] ?? { text: "", expands: false });
      else flags.set(name, { text: "true", expands: false });
    } else {
      setShortFlags(flags, word);
    }
  }
  return { flags, args };
}

// "-y", "-yh", "-y=false": the switches in one word.
function setShortFlags(flags, word) {
  const letters = word.text.slice(1);
  for (let i = 0; i < letters.length; i++) {
    const name = SHORT_FLAGS[letters[i]];
    if (letters[i + 1] === "=") {
      if (name) flags.set(name, { ...word, text: letters.slice(i + 2) });
      return;
    }
    if (name) flags.set(name, { text: "true", expands: false });
  }
}

// Whether "--name" takes the next word as its value: at `path` itself, or (while the command is
// still being looked for) at any command below it.
function takesValue(path, flagWord, orBelow) {
  if (!flagWord.startsWith("--") || flagWord.includes("=")) return false;
  const name = flagWord.slice(2);
  const applies = (p) => p === "" || p === path || (orBelow && (path === "" || p.startsWith(`${path} `)));
  return Object.entries(VALUE_FLAGS).some(([p, names]) => applies(p) && names.includes(name));
}

// A switch's value; one known only when the command runs counts as `whenUnknown`.
function flagOn(line, name, whenUnknown) {
  const word = line.flags.get(name);
  if (!word) return false;
  return word.expands ? whenUnknown : TRUE_WORDS.includes(word.text);
}

// A path certainly in the scratch area, whatever the shell makes of it.
function certainlyScratch(word) {
  return !word.expands && isScratchPath(word.text);
}

function writeFileAction(line) {
  const [file] = line.args;
  if (flagOn(line, "temporary", false) || certainlyScratch(file)) return null;
  return `write ${quote(file.text)}, visible on the web,`;
}

function writePatchAction(line) {
  const [file] = line.args;
  const touched = certainlyScratch(file) ? [] : [file.text];
  const patch = line.flags.get("patch");
  // vx applies a patch whenever --patch is not empty; "-" reads it from standard input.
  const unseen = patch && (patch.expands || patch.text === "-");
  if (patch && !unseen) touched.push(...patchFiles(patch.text).filter((f) => !isScratchPath(f)));
  if (!touched.length && !unseen) return null;
  const files = touched.map(quote).join(", ");
  if (!unseen) return `modify ${files}, visible on the web,`;
  const named = files ? `${files} and ` : "";
  return `modify ${named}whatever files its patch names (the patch is not on the command line)`;
}

function uploadAction(line) {
  if (flagOn(line, "dry-run", false)) return null;
  const dest = line.flags.get("dest-dir")?.text ?? "/";
  return `upload ${line.args.map((w) => quote(w.text)).join(", ")} to ${quote(dest)}`;
}

function deleteAction(line) {
  if (flagOn(line, "dry-run", false)) return null;
  return `delete ${line.args.map((w) => quote(w.text)).join(", ")}`;
}

// The space as the command line names it, else as VX_SPACE_ROOT set on the line or in the
// hook's environment does.
function spaceOf(line, env, hookEnv) {
  const space = [line.flags.get("space-root")?.text, env.get("VX_SPACE_ROOT")?.text, hookEnv.VX_SPACE_ROOT]
    .find(Boolean);
  return space ? `space ${quote(space)}` : "the space that VX_SPACE_ROOT names";
}

function quote(text) {
  return JSON.stringify(text);
}

// A space path cleaned lexically: no empty or "." elements, ".." folded into its parent.
function cleanSlashPath(p) {
  const rooted = p.startsWith("/");
  const parts = [];
  for (const part of p.split("/")) {
    if (part === "" || part === ".") continue;
    if (part !== "..") parts.push(part);
    else if (parts.length && parts[parts.length - 1] !== "..") parts.pop();
    else if (!rooted) parts.push("..");
  }
  const joined = parts.join("/");
  return rooted ? `/${joined}` : joined || ".";
}
