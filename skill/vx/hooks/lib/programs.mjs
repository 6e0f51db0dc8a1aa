// The programs that a shell command line runs, seen through the programs that run another one
// (env, sudo, timeout, xargs, …), through `sh -c` and `eval`, and past the shell's own keywords.

import { simpleCommands } from "./shell.mjs";

/**
 * One program run: its words (the program first) and the variables set for it on the line.
 * @typedef {{argv: import("./shell.mjs").Word[], env: Map<string, import("./shell.mjs").Word>}} ProgramRun
 */

// Keywords that may stand before a command's first word.
const KEYWORDS = new Set(["!", "{", "}", "if", "then", "else", "elif", "fi", "do", "done", "while", "until"]);

// Programs that run the rest of their words as a command: the options that take the next word
// as their value, and how many operands come before the command.
const WRAPPERS = {
  env: { valued: ["-u", "--unset", "-C", "--chdir", "-S", "--split-string"] },
  command: { valued: [] },
  builtin: { valued: [] },
  exec: { valued: ["-a"] },
  nohup: { valued: [] },
  time: { valued: ["-f", "--format", "-o", "--output"] },
  nice: { valued: ["-n", "--adjustment"] },
  timeout: { valued: ["-s", "--signal", "-k", "--kill-after"], operands: 1 },
  stdbuf: { valued: ["-i", "-o", "-e", "--input", "--output", "--error"] },
  sudo: {
    valued: ["-u", "--user", "-g", "--group", "-C", "--close-from", "-D", "--chdir", "-h", "--host", "-p",
      "--prompt", "-r", "--role", "-t", "--type", "-T", "--command-timeout", "-U", "--other-user"],
  },
  xargs: { valued: ["-a", "--arg-file", "-d", "--delimiter", "-E", "-I", "-L", "-n", "--max-args", "-P",
    "--max-procs", "-s", "--max-chars"] },
};

const SHELLS = new Set(["sh", "bash", "dash", "zsh", "ksh", "mksh", "ash"]);
const SHELL_VALUED = new Set(["-o", "+o", "-O", "+O", "--rcfile", "--init-file"]);
const MAX_NESTING = 8;

/**
 * Every program that `script` runs, in the order met.
 * @param {string} script
 * @returns {ProgramRun[]}
 */
export function programRuns(script) {
  const runs = [];
  collectScript(script, new Map(), runs, 0);
  return runs;
}

/** The name of the program a word runs: its last path element, without a Windows ".exe". */
export function programName(word) {
  return word.text.slice(word.text.lastIndexOf("/") + 1).replace(/\.exe$/i, "");
}

function collectScript(script, exported, runs, nesting) {
  if (nesting > MAX_NESTING) return;
  for (const { assigns, words } of simpleCommands(script)) {
    const env = new Map(exported);
    for (const { name, value } of assigns) env.set(name, value);
    // A line of assignments alone sets them for the rest of the script.
    if (!words.length) assigns.forEach(({ name, value }) => exported.set(name, value));
    collectWords(words, env, exported, runs, nesting);
  }
}

function collectWords(words, env, exported, runs, nesting) {
  let first = 0;
  while (first < words.length && KEYWORDS.has(words[first].text)) first++;
  if (first >= words.length) return;
  const argv = words.slice(first);
  const name = programName(argv[0]);
  if (name === "export") {
    for (const word of argv.slice(1)) {
      const eq = word.text.indexOf("=");
      if (eq > 0) exported.set(word.text.slice(0, eq), { ...word, text: word.text.slice(eq + 1) });
    }
  } else if (name === "eval") {
    collectScript(argv.slice(1).map((w) => w.text).join(" "), new Map(env), runs, nesting + 1);
  } else if (SHELLS.has(name)) {
    const script = shellCommandString(argv);
    if (script && !script.expands) collectScript(script.text, new Map(env), runs, nesting + 1);
  } else if (Object.hasOwn(WRAPPERS, name)) {
    const rest = wrappedCommand(name, argv, env);
    if (rest) collectWords(rest, env, exported, runs, nesting);
  } else {
    runs.push({ argv, env });
  }
}

// The words of the command that the wrapper `argv` runs, or null when it runs none
// (`command -v vx` only prints where vx is). `env`'s NAME=value words go into `env`.
function wrappedCommand(name, argv, env) {
  const { valued, operands = 0 } = WRAPPERS[name];
  let i = 1;
  for (; i < argv.length; i++) {
    const word = argv[i].text;
    if (word === "--") {
      i++;
      break;
    }
    if (name === "env" && /^[A-Za-z_][A-Za-z0-9_]*=/.test(word)) {
      const eq = word.indexOf("=");
      env.set(word.slice(0, eq), { ...argv[i], text: word.slice(eq + 1) });
      continue;
    }
    if (!word.startsWith("-") || word === "-") break;
    if (name === "command" && /^-[pvV]*[vV]/.test(word)) return null;
    if (valued.includes(word)) i++;
  }
  i += operands;
  return i < argv.length ? argv.slice(i) : null;
}

// The word after the options of a shell started with -c, or null when it runs no command string.
function shellCommandString(argv) {
  let commandString = false;
  for (let i = 1; i < argv.length; i++) {
    const word = argv[i].text;
    if (word === "--" || word === "-") return commandString ? argv[i + 1] ?? null : null;
    if (!/^[-+]/.test(word)) return commandString ? argv[i] : null;
    if (SHELL_VALUED.has(word)) i++;
    else if (/^-[A-Za-z]*c[A-Za-z]*$/.test(word)) commandString = true;
  }
  return null;
}
