#!/usr/bin/env node
// Removes vx from this machine; `vx purge` runs it with the agent aliases it was given.
//
//   node purge.mjs                 every agent's skill folder, the credentials, the updater's files
//                                  and vx's npm packages
//   node purge.mjs hermes cc ...   only the named agents' skill folders and npm packages
//
// It only ever removes the known paths below, under the home directory, and says what it removed,
// one line per item. Exit status 0 on success, 1 when something could not be removed, 2 for an
// unknown alias (nothing is removed then).

import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

// Skill folder name → the aliases that name it and the npm packages that install it.
const AGENTS = {
  vx: { aliases: ["cc", "vx", "claude", "claudecode", "claude-code"], packages: ["@lumo/vx-cli", "@lumora/vx-cli"] },
  "vx-codex": { aliases: ["codex", "vx-codex"], packages: ["@lumo/vx-cli-codex"] },
  "vx-hermes": { aliases: ["hermes", "vx-hermes"], packages: ["@lumo/vx-cli-hermes"] },
  "vx-openclaw": { aliases: ["openclaw", "vx-openclaw"], packages: ["@lumo/vx-cli-openclaw"] },
};

const KNOWN_ALIASES = "cc, claude, claudecode, claude-code, codex, hermes, openclaw (or vx, vx-codex, vx-hermes, vx-openclaw)";

function skillFolderFor(alias) {
  const wanted = alias.trim().toLowerCase();
  for (const [folder, agent] of Object.entries(AGENTS)) {
    if (agent.aliases.includes(wanted)) return folder;
  }
  return "";
}

function say(message) {
  process.stdout.write(`vx purge: ${message}\n`);
}

function complain(message) {
  process.stderr.write(`vx purge: ${message}\n`);
}

class Purger {
  constructor() {
    this.removed = 0;
    this.failed = false;
  }

  // Removes a file, a link or a whole folder (a link is removed, never followed).
  remove(target) {
    try {
      fs.lstatSync(target);
    } catch (err) {
      if (err.code === "ENOENT" || err.code === "ENOTDIR") return;
      this.fail(`could not remove ${target}: ${err.message}`);
      return;
    }
    try {
      fs.rmSync(target, { recursive: true, force: true });
      say(`removed ${target}`);
      this.removed++;
    } catch (err) {
      this.fail(`could not remove ${target}: ${err.message}`);
    }
  }

  // An installer's command link, only when it points into `skillDir`: a file or link of the
  // user's own there is left alone.
  removeLinkInto(link, skillDir) {
    let target;
    try {
      target = fs.readlinkSync(link);
    } catch {
      return;
    }
    const resolved = path.resolve(path.dirname(link), target);
    if (resolved === skillDir || resolved.startsWith(skillDir + path.sep)) this.remove(link);
  }

  uninstallPackages(wanted) {
    const npm = process.platform === "win32" ? "npm.cmd" : "npm";
    const shell = process.platform === "win32";
    const listed = spawnSync(npm, ["ls", "-g", "--depth=0", "--json"], {
      encoding: "utf8",
      stdio: ["ignore", "pipe", "ignore"],
      shell,
    });
    if (listed.error) {
      if (listed.error.code !== "ENOENT") this.fail(`could not list global npm packages: ${listed.error.message}`);
      return;
    }
    let installed;
    try {
      // npm ls also exits non-zero for problems elsewhere in the tree; its JSON still holds the list.
      installed = Object.keys(JSON.parse(listed.stdout || "{}").dependencies ?? {});
    } catch (err) {
      this.fail(`could not read the list of global npm packages: ${err.message}`);
      return;
    }
    const packages = wanted.filter((name) => installed.includes(name));
    if (packages.length === 0) return;
    const result = spawnSync(npm, ["uninstall", "-g", ...packages], {
      encoding: "utf8",
      stdio: ["ignore", "pipe", "pipe"],
      shell,
    });
    if (result.error || result.status !== 0) {
      const detail = result.error ? result.error.message : (result.stderr || "").trim() || `exit status ${result.status}`;
      this.fail(`npm uninstall -g ${packages.join(" ")} failed: ${detail}`);
      return;
    }
    for (const name of packages) {
      say(`uninstalled ${name} (npm)`);
      this.removed++;
    }
  }

  fail(message) {
    complain(message);
    this.failed = true;
  }
}

function main(args) {
  const folders = [];
  const unknown = [];
  for (const arg of args) {
    const folder = skillFolderFor(arg);
    if (!folder) unknown.push(arg);
    else if (!folders.includes(folder)) folders.push(folder);
  }
  if (unknown.length > 0) {
    complain(`unknown agent alias ${unknown.map((a) => JSON.stringify(a)).join(", ")}; known: ${KNOWN_ALIASES}`);
    return 2;
  }

  const home = os.homedir();
  if (!home || !path.isAbsolute(home)) {
    complain("cannot find the home directory");
    return 1;
  }
  const full = args.length === 0;
  const chosen = full ? Object.keys(AGENTS) : folders;
  const skillRoot = path.join(home, ".agents", "skills");
  const purger = new Purger();

  for (const folder of chosen) {
    // The command the installer linked to this folder's binary (~/.local/bin/vx-hermes, …).
    purger.removeLinkInto(path.join(home, ".local", "bin", folder), path.join(skillRoot, folder));
    purger.remove(path.join(skillRoot, folder));
  }
  // Signing out belongs to the full uninstall only: the agents kept still need the credentials.
  if (full) {
    for (const file of ["credentials", "updater.stamp", "updater.lock"]) purger.remove(path.join(home, ".config", "vx", file));
  }
  purger.uninstallPackages(chosen.flatMap((folder) => AGENTS[folder].packages));

  if (purger.removed === 0 && !purger.failed) say("nothing to remove");
  return purger.failed ? 1 : 0;
}

try {
  process.exitCode = main(process.argv.slice(2));
} catch (err) {
  complain(err?.message ?? String(err));
  process.exitCode = 1;
}
