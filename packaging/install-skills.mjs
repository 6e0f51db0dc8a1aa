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
// optional dependencies, such as @lumo/vx-cli-linux-arm64), and the program also goes into each
// command's skill folder as bin/<command> (bin/<command>.exe on Windows), where vx's hook script
// and OpenClaw's consent plugin find it when the agent host's PATH has no vx. For each command it
// checks that the program starts and can load libcurl, then sets up the command's agent host:
//
//   vx           `vx symbol_link ~/.claude/skills`, which links the skill for Claude Code and
//                registers its hooks in ~/.claude/settings.json;
//   vx-codex     vx's rules in $CODEX_HOME/rules/vx.rules (by default ~/.codex), by which Codex
//                asks the user before a vx-codex command with --yes right after its command
//                words, and vx's hooks in $CODEX_HOME/hooks.json, beside every other hook there
//                (Codex runs them once the user trusts them);
//   vx-openclaw  in OpenClaw's config ($OPENCLAW_CONFIG_PATH, else
//                $OPENCLAW_STATE_DIR/openclaw.json, else ~/.openclaw/openclaw.json), the skill
//                folder in skills.load.extraDirs (OpenClaw's `agent exec` reads no
//                ~/.agents/skills) and vx's consent plugin, which ships in the skill folder, in
//                plugins.load.paths, named in plugins.allow where the config has that list and
//                else enabled in plugins.entries (a list vx started would switch off the rest).
//
// A prefix's install sets up Codex and OpenClaw only where their folders are there already. The
// hosts' JSON files are edited in their text, every other byte kept, and only when they are plain
// JSON: else one line says what to add by hand. An npm install also writes each command's
// completion scripts where bash, zsh and fish look for a user's own, each by a rename, so that a
// link there is replaced and never written through; a file there that vx did not write stays.
// Hermes, which reads its skills from $HERMES_HOME/skills, gets a link there to its folder. What
// an install put or made elsewhere (the completion scripts, the hosts' files, folders and keys
// that were not there before) is listed in the folder's .installed.json, so `vx purge` removes it
// with the folder. npm hides what install scripts print unless told --foreground-scripts: every
// line is also kept in ~/.agents/skills/vx/install.log.
//
// An earlier copy of a folder is replaced whole, except that the SKILL.md (and bin/) of the
// shared folder vx belongs to the vx package alone: an agent's package ships that folder (it
// holds the hooks and the updater) without it, and keeps one that the vx package installed.
// Every agent's folder gets its own copy of the shared removal script (vx/scripts/purge.mjs), so
// `vx purge` finds it with that agent alone installed, with the modules it shares with this
// script (SHARED_SCRIPTS). The home directory is the one vx and the agent hosts use (home.mjs):
// USERPROFILE, else HOME, else the account's home directory.
//
// Exit status 0 when the folders are in place, whatever else could not be set up (each such
// trouble is one line that says what to run); 1 when a folder could not be put in place, or when
// there is no vx program for this platform (then no folder is put in place).

import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { createRequire } from "node:module";
import { fileURLToPath, pathToFileURL } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const REQUIREMENTS =
  "Linux x86-64 or arm64 with glibc 2.35 or newer and libcurl (libcurl.so.4; Debian and Ubuntu: libcurl4), or Windows x64";

// The removal script, the agent table it reads and the modules it shares with this script
// (home.mjs and agents.json also with the updater), which every skill folder gets a copy of.
const SHARED_SCRIPTS = [
  "purge.mjs",
  "agents.json",
  "home.mjs",
  "json-text.mjs",
  "hook-command.mjs",
  "codex.mjs",
  "openclaw.mjs",
];

// `file` as one word of a command line to type.
function commandWord(file) {
  if (process.platform === "win32") return /[\s&^|<>()]/.test(file) ? `"${file}"` : file;
  return /^[\w@%+=:,./-]+$/.test(file) ? file : `'${file.replaceAll("'", "'\\''")}'`;
}

// Copies `source` next to `dest` first, with copies of the shared scripts in `scriptsDir` it has
// none of its own of, and swaps it in, so an interrupted run never leaves half a folder behind. A
// link at `dest` (a developer's checkout) is replaced, not followed. With `keepSkill`, when
// `source` has no SKILL.md, the SKILL.md, .installed.json and bin/ at `dest` stay: they belong
// to the package that does ship it.
function replaceFolder(source, dest, scriptsDir, keepSkill) {
  const staging = `${dest}.installing-${process.pid}`;
  fs.rmSync(staging, { recursive: true, force: true });
  fs.cpSync(source, staging, { recursive: true });
  for (const script of SHARED_SCRIPTS) {
    const own = path.join(staging, "scripts", script);
    if (fs.existsSync(own)) continue;
    fs.mkdirSync(path.dirname(own), { recursive: true });
    fs.copyFileSync(path.join(scriptsDir, script), own);
  }
  if (keepSkill && !fs.existsSync(path.join(staging, "SKILL.md"))) {
    for (const name of ["SKILL.md", ".installed.json", "bin"]) {
      const kept = path.join(dest, name);
      if (isFile(kept) || (name === "bin" && isFolder(kept))) fs.cpSync(kept, path.join(staging, name), { recursive: true });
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

function isFolder(dir) {
  try {
    return fs.lstatSync(dir).isDirectory();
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

// The C library of this Linux machine, as npm matches the platform packages' "libc" (npm_config_libc
// when npm was told another machine's); "" elsewhere.
function libc(system) {
  if (system !== "linux") return "";
  if (process.env.npm_config_libc) return process.env.npm_config_libc;
  return process.report?.getReport?.().header?.glibcVersionRuntime ? "glibc" : "musl";
}

// The vx program of this machine in the platform package npm installed with the package at
// `packageDir`: npm installs the one platform package whose os, cpu and libc match (npm_config_os
// and npm_config_cpu when npm was told another machine's). Gives { program, windows }, or
// { trouble }: a line that says why there is none.
export function findPlatformProgram(manifest, packageDir = here, system = process.env.npm_config_os || process.platform) {
  const platform = `${system}-${process.env.npm_config_cpu || process.arch}`;
  const name = Object.keys(manifest.optionalDependencies ?? {}).find((n) => n.endsWith(`-${platform}`));
  const library = libc(system);
  if (!name || (library && library !== "glibc")) {
    const named = library && library !== "glibc" ? `${platform} with ${library}` : platform;
    return { trouble: `vx: ${named} is not supported: there is no vx program for it; vx runs on ${REQUIREMENTS}` };
  }
  const windows = system === "win32";
  try {
    const found = createRequire(path.join(packageDir, "package.json")).resolve(`${name}/package.json`);
    const program = path.join(path.dirname(found), "bin", windows ? "vx.exe" : "vx");
    fs.accessSync(program, fs.constants.X_OK);
    return { program, windows };
  } catch {
    return {
      trouble: `vx: ${name}, which holds the vx program for ${platform}, is not installed (were optional dependencies left out?); install again: npm install -g ${manifest.name}`,
    };
  }
}

// Puts the program that findPlatformProgram found in place of each command of the package at
// `packageDir`, whose bin/ holds only a placeholder that says to run this script; the command on
// npm's bin path is then the program itself, hard-linked where it can be, else copied. On Windows
// the program goes beside the placeholder as bin/<command>.exe, the name Windows needs, and npm's
// shims are pointed at it.
export function placeProgram({ program, windows }, commands, packageDir = here) {
  for (const [command, file] of commands) {
    const dest = windows ? `${file}.exe` : file;
    linkOrCopy(program, dest);
    if (windows) {
      pointShimsAt(packageDir, command, dest);
      commands.set(command, dest);
    }
  }
}

// Puts `program` at `dest` by a rename: hard-linked where it can be, else copied.
function linkOrCopy(program, dest) {
  const staging = `${dest}.installing-${process.pid}`;
  fs.rmSync(staging, { force: true });
  try {
    fs.linkSync(program, staging);
  } catch {
    fs.copyFileSync(program, staging);
    fs.chmodSync(staging, 0o755);
  }
  fs.renameSync(staging, dest);
}

// Puts the program in the bin/ of each command's skill folder under `skillRoot`, under the
// command's name (<command>.exe on Windows), where vx's hook script and OpenClaw's consent plugin
// find it when no vx is on the PATH the agent host gives them.
export function placeInSkillFolders({ program, windows }, commands, skillRoot) {
  for (const command of commands.keys()) {
    if (!isFolder(path.join(skillRoot, command))) continue;
    const bin = path.join(skillRoot, command, "bin");
    fs.mkdirSync(bin, { recursive: true });
    linkOrCopy(program, path.join(bin, windows ? `${command}.exe` : command));
  }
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

// Writes the completion scripts that `program` prints for itself, each by a rename over its path,
// except where a regular file that vx did not write (none of `ours`) stands (`places`: home.mjs);
// returns the files written and the shells that got none.
function writeCompletions(places, home, name, program, ours) {
  const written = [];
  const missing = [];
  for (const { shell, file } of places.completionFiles(home, name)) {
    if (isFile(file) && !ours.has(file)) {
      warn(`${name}: left ${file} alone: vx did not write it`);
      continue;
    }
    const run = spawnSync(program, ["completion", shell], { encoding: "utf8" });
    if (run.error || run.status !== 0 || !run.stdout) {
      missing.push(shell);
      continue;
    }
    const staging = `${file}.installing-${process.pid}`;
    try {
      fs.mkdirSync(path.dirname(file), { recursive: true });
      fs.writeFileSync(staging, run.stdout);
      fs.renameSync(staging, file);
      written.push(file);
    } catch (err) {
      fs.rmSync(staging, { force: true });
      warn(`${name}: could not write ${file}: ${err.message}`);
    }
  }
  return { written, missing };
}

// Links the skill folder `folder` where its agent host looks, when that is not ~/.agents/skills.
// Only a link is replaced there; on Windows a junction, which needs no privilege.
function linkForHost(places, home, skillRoot, folder) {
  const link = places.hostSkillLink(home, folder);
  if (!link) return;
  try {
    const stat = fs.lstatSync(link, { throwIfNoEntry: false });
    if (stat && !stat.isSymbolicLink()) {
      warn(`vx: left ${link} alone: it is not a link; link it to ${path.join(skillRoot, folder)} for the host to find the skill`);
      return;
    }
    if (stat) fs.unlinkSync(link);
    fs.mkdirSync(path.dirname(link), { recursive: true });
    fs.symlinkSync(path.join(skillRoot, folder), link, "junction");
    say(`vx: linked ${link} → ${path.join(skillRoot, folder)}`);
  } catch (err) {
    warn(`vx: could not link ${link} to ${path.join(skillRoot, folder)}: ${err.message}`);
  }
}

// Links the skill for Claude Code and registers its hooks, with vx's own rule for both. Says in
// one line what was done, or what to run when it could not be done.
function setUpClaudeCode(home, vx) {
  const target = path.join(home, ".claude", "skills");
  const retry = `run: vx symbol_link ${commandWord(target)}`;
  // vx takes its home by the same rule, from the same environment: the one just installed in.
  const run = spawnSync(vx, ["symbol_link", target], { encoding: "utf8" });
  if (run.error || run.status !== 0) {
    const detail = run.error ? run.error.message : (run.stderr || "").split("\n")[0].replace(/^Error: /, "");
    warn(`vx: Claude Code is not set up (${detail}); ${retry}`);
    return;
  }
  const lines = (run.stdout || "").split("\n");
  const after = (prefix) => (lines.find((l) => l.startsWith(prefix)) ?? "").slice(prefix.length);
  const link = after("vx: symlinked → ");
  const warning = after("vx: warning: ");
  if (warning) warn(`vx: linked ${link} for Claude Code, but ${warning}; fix that, then ${retry}`);
  else say(`vx: set up for Claude Code: ${link}, hooks in ${after("vx: registered hooks → ")}`);
}

// The folders that making `dir` makes, the outermost first: none when it is there.
function makeFolders(dir) {
  const first = fs.mkdirSync(dir, { recursive: true });
  if (!first) return [];
  const made = [];
  for (let d = dir; d.length >= first.length; d = path.dirname(d)) made.unshift(d);
  return made;
}

// The text of `file`, or null when there is none; other failures throw.
function readIfThere(file) {
  try {
    return fs.readFileSync(file, "utf8");
  } catch (err) {
    if (err.code === "ENOENT" || err.code === "ENOTDIR") return null;
    throw err;
  }
}

// Writes `text` as the host's file `file` unless it holds that already (rewriting Codex's hooks
// would make it ask for trust again); a file it makes goes into `created`.
function writeHostFile(hosts, file, text, created) {
  for (const dir of makeFolders(path.dirname(file))) created.push({ path: dir });
  const before = readIfThere(file);
  if (before === text) return;
  hosts.replaceFile(file, text);
  if (before === null) created.push({ path: file });
}

// Codex's set-up: vx's rules, by which Codex asks before a vx-codex command that confirms with
// --yes, and vx's hooks, which turn away every other spelling of one. Gives what goes into the
// folder's install record.
function setUpCodex({ codex, hookCommand, json }, home, skillRoot) {
  const dir = codex.codexHome(home);
  const created = [];
  const rules = codex.rulesFile(dir);
  const hooks = codex.hooksFile(dir);
  const done = [];
  try {
    const before = readIfThere(rules);
    if (before !== null && !codex.isOwnRules(before))
      warn(
        `vx-codex: left ${rules} alone: vx did not write it; Codex asks before vx-codex commands with --yes only by vx's rules`,
      );
    else {
      writeHostFile(json, rules, codex.rulesText(), created);
      done.push(`rules in ${rules}`);
    }
  } catch (err) {
    warn(`vx-codex: could not write ${rules}: ${err.message}`);
  }
  try {
    writeHostFile(json, hooks, codex.hooksWithVx(readIfThere(hooks) ?? "", hookCommand.hookScriptIn(skillRoot)), created);
    done.push(`hooks in ${hooks}`);
  } catch (err) {
    warn(`vx-codex: vx's hooks are not in ${hooks}: ${err.message}`);
  }
  if (done.length > 0) {
    say(
      `vx: set up for Codex: ${done.join(", ")}. Codex asks you once to trust the hooks (/hooks in codex; untrusted hooks do not run in codex exec). ` +
        `vx-codex needs network access in Codex's sandbox: in ${path.join(dir, "config.toml")}, sandbox_mode = "workspace-write" and, under [sandbox_workspace_write], network_access = true`,
    );
  }
  return { codexHome: dir, created };
}

// OpenClaw's set-up: entries in its config that show the vx-openclaw skill folder `skillDir`
// in every state dir and load vx's consent plugin from it. A config that is not plain JSON is
// left as it is, with a line saying what to add. Gives what goes into the install record.
function setUpOpenClaw({ openclaw, json }, home, skillDir) {
  const file = openclaw.configFile(home);
  const created = [];
  try {
    const edited = openclaw.configWithVx(readIfThere(file) ?? "", skillDir);
    writeHostFile(json, file, edited.text, created);
    for (const keys of edited.created) created.push({ path: file, keys });
    say(
      `vx: set up for OpenClaw in ${file}: the vx-openclaw skill for every state dir, and vx's consent plugin ${openclaw.PLUGIN_ID}, which has OpenClaw ask you before vx-openclaw changes what others see`,
    );
  } catch (err) {
    warn(`vx-openclaw: OpenClaw is not set up: ${file}: ${err.message}`);
  }
  return { openclawConfig: file, created };
}

// A host's set-up record with what an earlier install made and that is still there: vx made it,
// though this install found it in place.
function withEarlier(record, earlier) {
  const key = (c) => JSON.stringify([c.path, c.keys ?? null]);
  const made = new Set(record.created.map(key));
  const kept = earlier.created.filter((c) => !made.has(key(c)) && fs.existsSync(c.path));
  return { ...record, created: [...kept, ...record.created] };
}

// Every line said, for install.log: npm shows them only with --foreground-scripts.
const said = [];

function say(line) {
  said.push(line);
  process.stdout.write(`${line}\n`);
}

function warn(line) {
  said.push(line);
  process.stderr.write(`${line}\n`);
}

async function main() {
  const shipped = path.resolve(process.argv[2] ?? path.join(here, "skill"));
  const scriptsDir = path.join(shipped, "vx", "scripts");
  if (!SHARED_SCRIPTS.every((script) => fs.existsSync(path.join(scriptsDir, script)))) {
    warn(`vx: ${shipped} holds no vx skill folder`);
    return 1;
  }
  // The modules that know vx's home and the hosts' files, from the skill folders about to be
  // installed.
  const load = (script) => import(pathToFileURL(path.join(scriptsDir, script)).href);
  const places = await load("home.mjs");
  const hosts = {
    codex: await load("codex.mjs"),
    hookCommand: await load("hook-command.mjs"),
    json: await load("json-text.mjs"),
    openclaw: await load("openclaw.mjs"),
  };
  let home;
  try {
    home = places.homeDir();
  } catch (err) {
    warn(`vx: ${err.message}`);
    return 1;
  }
  // Nothing is put in place for a platform that has no vx program: the skill would name a
  // command that is not there.
  const manifest = packageManifest();
  const found = manifest ? findPlatformProgram(manifest) : null;
  if (found?.trouble) {
    warn(found.trouble);
    return 1;
  }
  const skillRoot = path.join(home, ".agents", "skills");
  fs.mkdirSync(skillRoot, { recursive: true });
  const folders = fs
    .readdirSync(shipped, { withFileTypes: true })
    .filter((e) => e.isDirectory())
    .map((e) => e.name)
    .sort();
  const before = new Map(folders.map((folder) => [folder, places.readInstallRecord(path.join(skillRoot, folder))]));
  for (const folder of folders) {
    replaceFolder(path.join(shipped, folder), path.join(skillRoot, folder), scriptsDir, folder === "vx");
  }
  say(`vx: installed ${folders.join(", ")} in ${skillRoot}`);
  for (const folder of folders) linkForHost(places, home, skillRoot, folder);

  const { commands, fromNpm } = installedCommands(folders, manifest);
  if (found) {
    placeProgram(found, commands);
    placeInSkillFolders(found, commands, skillRoot);
  }
  for (const [name, program] of commands) {
    const { starts, trouble } = probe(name, program);
    if (trouble) warn(trouble);
    if (!starts) continue;
    const earlier = before.get(name) ?? { files: [], created: [] };
    let installed = { files: [] };
    if (fromNpm) {
      const { written, missing } = writeCompletions(places, home, name, program, new Set(earlier.files));
      installed.files = written;
      if (missing.length > 0) warn(`${name}: no completion script for ${missing.join(", ")} (\`${name} completion\` gave none)`);
    }
    // A host is set up by its own package, and by a prefix's install where the host is there.
    const skillDir = path.join(skillRoot, name);
    if (name === "vx-codex" && (fromNpm || fs.existsSync(hosts.codex.codexHome(home)))) {
      installed = { ...installed, ...withEarlier(setUpCodex(hosts, home, skillRoot), earlier) };
    }
    if (name === "vx-openclaw" && (fromNpm || fs.existsSync(path.dirname(hosts.openclaw.configFile(home))))) {
      installed = { ...installed, ...withEarlier(setUpOpenClaw(hosts, home, skillDir), earlier) };
    }
    if (fs.existsSync(skillDir)) {
      fs.writeFileSync(path.join(skillDir, ".installed.json"), JSON.stringify(installed, null, 2) + "\n");
    }
    if (name === "vx") setUpClaudeCode(home, program);
  }
  keepLog(skillRoot);
  return 0;
}

// Bookkeeping only: a log that cannot be written leaves the install as it is.
function keepLog(skillRoot) {
  try {
    fs.writeFileSync(path.join(skillRoot, "vx", "install.log"), said.map((line) => `${line}\n`).join(""));
  } catch {
    // See above.
  }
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
    process.exitCode = await main();
  } catch (err) {
    process.stderr.write(`vx: installing the skill folders failed: ${err?.message ?? String(err)}\n`);
    process.exitCode = 1;
  }
}
