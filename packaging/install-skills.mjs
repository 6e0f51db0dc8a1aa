// Puts vx's skill folders into ~/.agents/skills, where vx and the agent hosts look for them:
//
//   node install-skills.mjs [SKILL-DIR]
//
// SKILL-DIR holds the folders (vx, and the agents' vx-codex, vx-hermes, vx-openclaw); by default
// the skill/ folder beside this script. npm runs it after installing a vx package; where the
// package manager skips install scripts (pnpm), or after installing vx another way, run it once.
//
// An earlier copy of a folder is replaced whole. Every agent's folder gets its own copy of the
// shared removal script (vx/scripts/purge.mjs), so `vx purge` finds it with that agent alone
// installed. The home directory is the one vx uses: USERPROFILE, else the account's home
// directory, else HOME. Exit status 0 on success, 1 when a folder could not be put in place.

import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));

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

// Copies `source` next to `dest` first, with a copy of `purgeScript` when it has no removal
// script of its own, and swaps it in, so an interrupted run never leaves half a folder behind. A
// link at `dest` (a developer's checkout) is replaced, not followed.
function replaceFolder(source, dest, purgeScript) {
  const staging = `${dest}.installing-${process.pid}`;
  fs.rmSync(staging, { recursive: true, force: true });
  fs.cpSync(source, staging, { recursive: true });
  const ownPurge = path.join(staging, "scripts", "purge.mjs");
  if (!fs.existsSync(ownPurge)) {
    fs.mkdirSync(path.dirname(ownPurge), { recursive: true });
    fs.copyFileSync(purgeScript, ownPurge);
  }
  fs.rmSync(dest, { recursive: true, force: true });
  fs.renameSync(staging, dest);
}

// The package's commands, when this script is part of an npm package: a binary that cannot start
// here (a missing shared library) is better reported now than at the agent's first call.
function checkCommands() {
  let bin = {};
  try {
    bin = JSON.parse(fs.readFileSync(path.join(here, "package.json"), "utf8")).bin ?? {};
  } catch {
    return;
  }
  for (const [name, file] of Object.entries(bin)) {
    const run = spawnSync(path.join(here, file), ["--version"], { encoding: "utf8" });
    if (run.error || run.status !== 0) {
      const detail = run.error ? run.error.message : (run.stderr || "").trim();
      process.stderr.write(
        `${name}: the program does not start on this system: ${detail}\n` +
          `${name}: it needs glibc 2.36 and the libraries libcurl4, libfmt9 and libutf8proc2 (Debian 12 names)\n`,
      );
    }
  }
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
  const folders = fs.readdirSync(shipped, { withFileTypes: true }).filter((e) => e.isDirectory());
  for (const folder of folders.map((e) => e.name).sort()) {
    const dest = path.join(skillRoot, folder);
    replaceFolder(path.join(shipped, folder), dest, purgeScript);
    process.stdout.write(`vx: installed ${dest}\n`);
  }
  checkCommands();
  return 0;
}

try {
  process.exitCode = main();
} catch (err) {
  process.stderr.write(`vx: installing the skill folders failed: ${err?.message ?? String(err)}\n`);
  process.exitCode = 1;
}
