// Puts vx's skill folders into ~/.agents/skills, where vx and the agent hosts look for them, and
// sets up what the installed commands need around them:
//
//   node install-skills.mjs [SKILL-DIR]
//
// SKILL-DIR holds the folders (vx, and the agents' vx-codex, vx-hermes, vx-openclaw); by default
// the skill/ folder beside this script. npm runs it after installing a vx package; where the
// package manager skips install scripts (pnpm), or after installing vx another way, run it once.
//
// The commands installed with this script are those of the npm package it belongs to (its
// package.json), or else those in the bin folder of the prefix it was installed under
// (<prefix>/share/vx/install-skills.mjs: <prefix>/bin). An npm package's commands are first made
// the vx program of this machine, from the platform package npm installed with it (one of its
// optional dependencies, such as @lumo/vx-cli-linux-arm64). For each of them it checks that the
// program starts and can load libcurl; when `vx` itself (Claude Code's command) is among them, it
// runs `vx symbol_link ~/.claude/skills`, which links the skill for Claude Code and registers its
// hooks in ~/.claude/settings.json. An npm install also writes each command's completion scripts
// where bash, zsh and fish look for a user's own. What it puts outside the skill folder is listed
// in the folder's .installed.json, so `vx purge` removes it with the folder.
//
// An earlier copy of a folder is replaced whole, except that the SKILL.md of the shared folder vx
// belongs to the vx package alone: an agent's package ships that folder (it holds the hooks and
// the updater) without it, and keeps one that the vx package installed. Every agent's folder gets
// its own copy of the shared removal script (vx/scripts/purge.mjs), so `vx purge` finds it with
// that agent alone installed. The home directory is the one vx uses: USERPROFILE, else the
// account's home directory, else HOME.
//
// Exit status 0 when the folders are in place, whatever else could not be set up (each such
// trouble is one line that says what to run); 1 when a folder could not be put in place.

import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const REQUIREMENTS =
  "Linux x86-64 or arm64 with glibc 2.35 or newer and libcurl (libcurl.so.4; Debian and Ubuntu: libcurl4), or Windows x64";

function homeDir() {
  if (process.env.USERPROFILE) return process.env.USERPROFILE;
  try {
    const home = os.userInfo().homedir;
    if (home) return home;
  } catch {
    // No account record: fall back to HOME, as vx does.
  }
  return process.env.HOME ?? "";
}

// `file` under the home directory written with "~", as a user would type it.
function tilde(file, home) {
  return file === home || file.startsWith(home + path.sep) ? "~" + file.slice(home.length) : file;
}

// Copies `source` next to `dest` first, with a copy of `purgeScript` when it has no removal
// script of its own, and swaps it in, so an interrupted run never leaves half a folder behind. A
// link at `dest` (a developer's checkout) is replaced, not followed. With `keepSkill`, when
// `source` has no SKILL.md, the SKILL.md and .installed.json at `dest` stay: they belong to the
// package that does ship it.
function replaceFolder(source, dest, purgeScript, keepSkill) {
  const staging = `${dest}.installing-${process.pid}`;
  fs.rmSync(staging, { recursive: true, force: true });
  fs.cpSync(source, staging, { recursive: true });
  const ownPurge = path.join(staging, "scripts", "purge.mjs");
  if (!fs.existsSync(ownPurge)) {
    fs.mkdirSync(path.dirname(ownPurge), { recursive: true });
    fs.copyFileSync(purgeScript, ownPurge);
  }
  if (keepSkill && !fs.existsSync(path.join(staging, "SKILL.md"))) {
    for (const name of ["SKILL.md", ".installed.json"]) {
      if (isFile(path.join(dest, name))) fs.copyFileSync(path.join(dest, name), path.join(staging, name));
    }
  }
  fs.rmSync(dest, { recursive: true, force: true });
  fs.renameSync(staging, dest);
}

function isFile(file) {
  try {
    return fs.lstatSync(file).isFile();
  } catch {
    return false;
  }
}

// The package.json of the npm package this script belongs to; null outside one.
function packageManifest() {
  try {
    return JSON.parse(fs.readFileSync(path.join(here, "package.json"), "utf8"));
  } catch {
    return null;
  }
}

// The commands installed with this script: name → program path.
function installedCommands(folders, manifest) {
  const commands = new Map();
  if (manifest) {
    for (const [name, file] of Object.entries(manifest.bin ?? {})) commands.set(name, path.join(here, file));
    return { commands, fromNpm: true };
  }
  if (path.basename(here) === "vx" && path.basename(path.dirname(here)) === "share") {
    const bin = path.join(here, "..", "..", "bin");
    for (const name of folders) {
      const program = path.join(bin, name);
      try {
        fs.accessSync(program, fs.constants.X_OK);
        commands.set(name, program);
      } catch {
        // Not installed under this prefix.
      }
    }
  }
  return { commands, fromNpm: false };
}

// Puts the vx program of this machine's platform package in place of each command of the
// package, whose bin/ holds only a placeholder that says to run this script: npm installs the one
// platform package whose os, cpu and libc match (npm_config_os and npm_config_cpu when npm was
// told another machine's), and the command on npm's bin path is then the program itself, hard-linked
// where it can be, else copied. On Windows the program goes beside the placeholder as
// bin/<command>.exe, the name Windows needs, and npm's shims are pointed at it. Returns a line when
// there is no program to put there.
export function placePlatformProgram(manifest, commands, packageDir = here, system = process.env.npm_config_os || process.platform) {
  const platform = `${system}-${process.env.npm_config_cpu || process.arch}`;
  const name = Object.keys(manifest.optionalDependencies ?? {}).find((n) => n.endsWith(`-${platform}`));
  if (!name) return `vx: there is no vx program for ${platform}; vx runs on ${REQUIREMENTS}`;
  const windows = system === "win32";
  let program;
  try {
    const found = createRequire(path.join(packageDir, "package.json")).resolve(`${name}/package.json`);
    program = path.join(path.dirname(found), "bin", windows ? "vx.exe" : "vx");
    fs.accessSync(program, fs.constants.X_OK);
  } catch {
    return `vx: ${name}, which holds the vx program for ${platform}, is not installed (were optional dependencies left out?); install again: npm install -g ${manifest.name}`;
  }
  for (const [command, file] of commands) {
    const dest = windows ? `${file}.exe` : file;
    const staging = `${dest}.installing-${process.pid}`;
    fs.rmSync(staging, { force: true });
    try {
      fs.linkSync(program, staging);
    } catch {
      fs.copyFileSync(program, staging);
      fs.chmodSync(staging, 0o755);
    }
    fs.renameSync(staging, dest);
    if (windows) {
      pointShimsAt(packageDir, command, dest);
      commands.set(command, dest);
    }
  }
  return null;
}

// npm's shims of a command on Windows (command.cmd for cmd, command.ps1 for PowerShell and an
// extensionless sh script for Git Bash), written before this script runs, start the placeholder
// through sh, which its #! line names. They sit in the prefix beside node_modules for a global
// install and in node_modules/.bin for a local one. Those found are rewritten to start `program`
// (in the package at `packageDir`) directly, by a path relative to the shim, as npm's own are.
function pointShimsAt(packageDir, command, program) {
  const parent = path.dirname(packageDir);
  const modules = path.basename(parent).startsWith("@") ? path.dirname(parent) : parent;
  for (const binDir of [path.dirname(modules), path.join(modules, ".bin")]) {
    if (!isFile(path.join(binDir, `${command}.cmd`))) continue;
    for (const [file, text] of windowsShims(path.relative(binDir, program).split(/[\\/]/))) {
      fs.writeFileSync(path.join(binDir, command + file), text);
    }
  }
}

// The suffix and text of each shim that starts the program at `parts` (path elements relative
// to the shim's folder), passing the arguments, standard input and the exit status through.
export function windowsShims(parts) {
  const backslashed = parts.join("\\");
  const slashed = parts.join("/");
  return [
    [".cmd", `@"%~dp0${backslashed}" %*\r\n`],
    [
      ".ps1",
      `if ($MyInvocation.ExpectingInput) {\n  $input | & "$PSScriptRoot/${slashed}" $args\n} else {\n  & "$PSScriptRoot/${slashed}" $args\n}\nexit $LASTEXITCODE\n`,
    ],
    ["", `#!/bin/sh\nbasedir=$(dirname "$(echo "$0" | sed -e 's,\\\\,/,g')")\nexec "$basedir/${slashed}" "$@"\n`],
  ];
}

// Whether `program` starts here, and a line when it does not or cannot load libcurl, which it
// opens only at its first request. The loader is asked to preload libcurl: it looks for it
// exactly as the program does, and says so on standard error when it cannot load it.
function probe(name, program) {
  const run = spawnSync(program, ["--version"], {
    encoding: "utf8",
    env: { ...process.env, LD_PRELOAD: "libcurl.so.4" },
  });
  const stderr = (run.stderr || "").trim();
  if (run.error || run.status !== 0) {
    const detail = run.error ? run.error.message : stderr || `exit status ${run.status}`;
    return { starts: false, trouble: `${name}: the program does not start on this system (${detail}); it needs ${REQUIREMENTS}` };
  }
  if (stderr.includes("libcurl.so.4")) {
    const detail = stderr.split("\n")[0];
    return { starts: true, trouble: `${name}: libcurl cannot be loaded (${detail}); every request needs it: install libcurl4` };
  }
  return { starts: true, trouble: "" };
}

// Where each shell looks for a user's own completions, and the file name it wants.
function completionFiles(home, name) {
  const env = process.env;
  const dataHome = env.XDG_DATA_HOME || path.join(home, ".local", "share");
  const configHome = env.XDG_CONFIG_HOME || path.join(home, ".config");
  const bashDir = env.BASH_COMPLETION_USER_DIR || path.join(dataHome, "bash-completion");
  return [
    { shell: "bash", file: path.join(bashDir, "completions", name) },
    { shell: "zsh", file: path.join(dataHome, "zsh", "site-functions", `_${name}`) },
    { shell: "fish", file: path.join(configHome, "fish", "completions", `${name}.fish`) },
  ];
}

// Writes the completion scripts that `program` prints for itself; returns the files written and
// the shells that got none.
function writeCompletions(home, name, program) {
  const written = [];
  const missing = [];
  for (const { shell, file } of completionFiles(home, name)) {
    const run = spawnSync(program, ["completion", shell], { encoding: "utf8" });
    if (run.error || run.status !== 0 || !run.stdout) {
      missing.push(shell);
      continue;
    }
    try {
      fs.mkdirSync(path.dirname(file), { recursive: true });
      fs.writeFileSync(file, run.stdout);
      written.push(file);
    } catch {
      missing.push(shell);
    }
  }
  return { written, missing };
}

// Links the skill for Claude Code and registers its hooks, with vx's own rule for both. Says in
// one line what was done, or what to run when it could not be done.
function setUpClaudeCode(home, vx) {
  const target = path.join(home, ".claude", "skills");
  const retry = `run: vx symbol_link ${tilde(target, home)}`;
  // vx finds the shared folder through HOME: the one just installed.
  const run = spawnSync(vx, ["symbol_link", target], { encoding: "utf8", env: { ...process.env, HOME: home } });
  if (run.error || run.status !== 0) {
    const detail = run.error ? run.error.message : (run.stderr || "").split("\n")[0].replace(/^Error: /, "");
    warn(`vx: Claude Code is not set up (${detail}); ${retry}`);
    return;
  }
  const lines = (run.stdout || "").split("\n");
  const after = (prefix) => (lines.find((l) => l.startsWith(prefix)) ?? "").slice(prefix.length);
  const link = tilde(after("vx: symlinked → "), home);
  const warning = after("vx: warning: ");
  if (warning) warn(`vx: linked ${link} for Claude Code, but ${warning}; fix that, then ${retry}`);
  else say(`vx: set up for Claude Code: ${link}, hooks in ${tilde(after("vx: registered hooks → "), home)}`);
}

function say(line) {
  process.stdout.write(`${line}\n`);
}

function warn(line) {
  process.stderr.write(`${line}\n`);
}

function main() {
  const home = homeDir();
  if (!home || !path.isAbsolute(home)) {
    process.stderr.write("vx: cannot find the home directory (set HOME)\n");
    return 1;
  }
  const shipped = path.resolve(process.argv[2] ?? path.join(here, "skill"));
  const purgeScript = path.join(shipped, "vx", "scripts", "purge.mjs");
  if (!fs.existsSync(purgeScript)) {
    process.stderr.write(`vx: ${shipped} holds no vx skill folder\n`);
    return 1;
  }
  const skillRoot = path.join(home, ".agents", "skills");
  fs.mkdirSync(skillRoot, { recursive: true });
  const folders = fs
    .readdirSync(shipped, { withFileTypes: true })
    .filter((e) => e.isDirectory())
    .map((e) => e.name)
    .sort();
  for (const folder of folders) {
    replaceFolder(path.join(shipped, folder), path.join(skillRoot, folder), purgeScript, folder === "vx");
  }
  say(`vx: installed ${folders.join(", ")} in ${tilde(skillRoot, home)}`);

  const manifest = packageManifest();
  const { commands, fromNpm } = installedCommands(folders, manifest);
  if (fromNpm) {
    const trouble = placePlatformProgram(manifest, commands);
    if (trouble) {
      warn(trouble);
      return 1;
    }
  }
  for (const [name, program] of commands) {
    const { starts, trouble } = probe(name, program);
    if (trouble) warn(trouble);
    if (!starts) continue;
    const installed = { files: [] };
    if (fromNpm) {
      const { written, missing } = writeCompletions(home, name, program);
      installed.files = written;
      if (missing.length > 0) warn(`${name}: no completion script for ${missing.join(", ")} (\`${name} completion\` gave none)`);
    }
    if (fs.existsSync(path.join(skillRoot, name))) {
      fs.writeFileSync(path.join(skillRoot, name, ".installed.json"), JSON.stringify(installed, null, 2) + "\n");
    }
    if (name === "vx") setUpClaudeCode(home, program);
  }
  return 0;
}

// Run, not imported (by its tests). Node names this module by its real path, without links.
function runDirectly() {
  try {
    return fs.realpathSync(process.argv[1]) === fileURLToPath(import.meta.url);
  } catch {
    return false;
  }
}

if (runDirectly()) {
  try {
    process.exitCode = main();
  } catch (err) {
    process.stderr.write(`vx: installing the skill folders failed: ${err?.message ?? String(err)}\n`);
    process.exitCode = 1;
  }
}
