#!/usr/bin/env node
// Removes vx from this machine; `vx purge` runs it with the agent aliases it was given.
//
//   node purge.mjs                 every agent's skill folder, the credentials, the updater's files
//                                  and vx's npm packages
//   node purge.mjs hermes cc ...   only the named agents' skill folders and npm packages
//
// With a folder go what was installed or linked to it: its command link in ~/.local/bin, the
// completion scripts its installer listed in the folder's .installed.json (regular files in the
// shells' completion folders only), the links into it (~/.claude/skills/vx, Hermes'
// $HERMES_HOME/skills/vx-hermes, and those `vx symbol_link` listed in ~/.config/vx/links.json),
// and the hooks of their settings files and ~/.claude/settings.json whose commands run its hook
// script, cut out of the file's text so that the rest stays byte for byte (other hooks stay, also
// in the same entry). With vx-codex go vx's rules file and vx's hooks in Codex's hooks.json; with
// vx-openclaw, vx's entries in OpenClaw's config, cut out the same way; and with each, the files,
// folders and keys its installer made and listed, where nothing else is left in them. The shared
// folder vx also holds the hooks and the updater of the other agents: while one of them stays,
// purging Claude Code (cc) takes only its SKILL.md (and its bin/), and the folder goes with the
// last agent.
//
// It only ever removes the known paths below, under the home directory (vx's, by the rule of
// home.mjs) or in the hosts' folders the installer used ($CODEX_HOME, OpenClaw's config), and
// what those lists name, and says what it removed, one line per item. Exit status 0 on success, 1
// when something could not be removed, 2 for an unknown alias (nothing is removed then).

import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { codexHome, hooksFile, isOwnRules, rulesFile } from "./codex.mjs";
import { completionFiles, homeDir, hostSkillLink, readInstallRecord } from "./home.mjs";
import { HOOK_SCRIPT, hookScriptIn, runsHookScript, withoutOwnHooks } from "./hook-command.mjs";
import { replaceFile } from "./json-text.mjs";
import { configFile, configWithoutVx, PLUGIN_ID } from "./openclaw.mjs";

// Skill folder name → the aliases that name it and the npm packages that install it: vx's agent
// table, which the packaging writes beside this script (agents.json, from packaging/agents.tsv).
const AGENTS = Object.fromEntries(
  readAgents().map((agent) => [agent.command, { aliases: agent.aliases, packages: agent.packages }]),
);

// The aliases that are not folder names, then the folder names.
const FOLDERS = Object.keys(AGENTS);
const KNOWN_ALIASES = `${Object.values(AGENTS)
  .flatMap((agent) => agent.aliases)
  .filter((alias) => !FOLDERS.includes(alias))
  .join(", ")} (or ${FOLDERS.join(", ")})`;

// The rows of agents.json; without them nothing is known to remove, which is a failure.
function readAgents() {
  const file = new URL("./agents.json", import.meta.url);
  try {
    return JSON.parse(fs.readFileSync(file, "utf8"));
  } catch (err) {
    complain(`cannot read the agent table ${fileURLToPath(file)}: ${err.message}`);
    process.exit(1);
  }
}

function skillFolderFor(alias) {
  const wanted = alias.trim().toLowerCase();
  for (const [folder, agent] of Object.entries(AGENTS)) {
    if (agent.aliases.includes(wanted)) return folder;
  }
  return "";
}

function isRegularFile(file) {
  try {
    return fs.lstatSync(file).isFile();
  } catch {
    return false;
  }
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

  // The files that the folder's installer put elsewhere (completion scripts), as it listed them:
  // only regular files in the completion folders of `home`, whatever else the list names.
  removeInstalledFiles(skillDir, files, home) {
    const folders = new Set(completionFiles(home, path.basename(skillDir)).map(({ file }) => path.dirname(file)));
    for (const file of files) {
      if (folders.has(path.dirname(file)) && isRegularFile(file)) this.remove(file);
    }
  }

  // Codex's set-up, in the Codex folder the install used and in the one of this environment:
  // vx's rules file and vx's hooks, those that run the shared hook script `hookScript`.
  removeCodexSetUp(record, home, hookScript) {
    for (const dir of new Set([record.codexHome || codexHome(home), codexHome(home)])) {
      const rules = rulesFile(dir);
      try {
        const text = readIfThere(rules);
        if (text !== null && isOwnRules(text)) this.remove(rules);
        else if (text !== null) say(`left ${rules} alone: vx did not write it`);
      } catch (err) {
        this.fail(`could not read ${rules}: ${err.message}`);
      }
      this.unregisterHooks(hooksFile(dir), [hookScript]);
    }
  }

  // OpenClaw's set-up for the skill folder `skillDir`: vx's entries in OpenClaw's config, in the
  // file the install used and in the one of this environment, and what vx made for them.
  removeOpenClawSetUp(record, home, skillDir) {
    for (const file of new Set([record.openclawConfig || configFile(home), configFile(home)])) {
      let text;
      try {
        text = readIfThere(file);
      } catch (err) {
        this.fail(`could not read ${file}: ${err.message}`);
        continue;
      }
      // A config that names neither the plugin nor the skill folder holds none of vx's entries.
      if (text === null || !(text.includes(PLUGIN_ID) || text.includes(path.basename(skillDir)))) continue;
      const created = record.created.filter((c) => c.path === file && c.keys).map((c) => c.keys);
      try {
        const edited = configWithoutVx(text, skillDir, created);
        if (edited === text) continue;
        replaceFile(file, edited);
        say(`removed vx's entries from ${file}`);
        this.removed++;
      } catch (err) {
        this.fail(
          `could not remove vx's entries from ${file}: ${err.message}; remove by hand the entries naming ${PLUGIN_ID} and ${skillDir}`,
        );
      }
    }
  }

  // The files and folders that the install made and that are left with nothing of anyone's: a
  // JSON file holding an empty object, an empty folder (the deepest first).
  removeCreated(record) {
    const paths = record.created.filter((c) => !c.keys).map((c) => c.path);
    for (const file of paths.filter(isRegularFile)) {
      try {
        if (/^\s*\{\s*\}\s*$/.test(fs.readFileSync(file, "utf8"))) this.remove(file);
      } catch {
        // Unreadable: not known to be empty.
      }
    }
    for (const dir of paths.sort((a, b) => b.length - a.length)) {
      try {
        if (fs.lstatSync(dir).isDirectory() && fs.readdirSync(dir).length === 0) this.remove(dir);
      } catch {
        // Gone already.
      }
    }
  }

  // vx's hooks in the settings file `file`: those whose command runs one of `hookScripts`.
  // Everything else stays as written, byte for byte.
  unregisterHooks(file, hookScripts) {
    let text;
    try {
      text = fs.readFileSync(file, "utf8");
    } catch (err) {
      if (err.code !== "ENOENT" && err.code !== "ENOTDIR") this.fail(`could not read ${file}: ${err.message}`);
      return;
    }
    // A file that never names a hook script holds none of vx's, readable or not.
    if (!text.includes(HOOK_SCRIPT)) return;
    let edited;
    try {
      edited = withoutOwnHooks(text, (command) => hookScripts.some((script) => runsHookScript(command, script)));
    } catch (err) {
      this.fail(`could not remove vx's hooks from ${file}: ${err.message}`);
      return;
    }
    if (edited === text) return;
    try {
      replaceFile(file, edited);
      say(`removed vx's hooks from ${file}`);
      this.removed++;
    } catch (err) {
      this.fail(`could not remove vx's hooks from ${file}: ${err.message}`);
    }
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

const isAbsolutePath = (p) => typeof p === "string" && path.isAbsolute(p);

// The links `vx symbol_link` made, as it recorded them: [{link, settings, sharedSettings}],
// absolute paths: the settings file the link's hooks were registered in ("" when none) and the
// project's shared settings.json vx took them out of (left out when none, and in older records).
function readLinkRecord(record) {
  try {
    const links = JSON.parse(fs.readFileSync(record, "utf8")).links;
    if (!Array.isArray(links)) return [];
    return links
      .filter((r) => isAbsolutePath(r?.link))
      .map((r) => ({
        link: r.link,
        settings: isAbsolutePath(r.settings) ? r.settings : "",
        ...(isAbsolutePath(r.sharedSettings) ? { sharedSettings: r.sharedSettings } : {}),
      }));
  } catch {
    return [];
  }
}

// The settings files that may hold the hooks of a recorded link.
const settingsFilesOf = (linked) => [linked.settings, linked.sharedSettings].filter(isAbsolutePath);

// Keeps the records of the links that are still there. Bookkeeping only: a record that cannot be
// rewritten lists a link that is gone, which a later purge passes over.
function keepLiveLinks(record, linked) {
  const live = linked.filter(({ link }) => {
    try {
      fs.lstatSync(link);
      return true;
    } catch {
      return false;
    }
  });
  if (live.length === linked.length) return;
  try {
    if (live.length === 0) fs.rmSync(record, { force: true });
    else replaceFile(record, JSON.stringify({ links: live }, null, 2) + "\n");
  } catch {
    // See above.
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

  let home;
  try {
    home = homeDir();
  } catch (err) {
    complain(err.message);
    return 1;
  }
  const full = args.length === 0;
  const chosen = full ? Object.keys(AGENTS) : folders;
  const skillRoot = path.join(home, ".agents", "skills");
  const purger = new Purger();
  const shared = path.join(skillRoot, "vx");
  const agentsKept = Object.keys(AGENTS).filter(
    (folder) => folder !== "vx" && !chosen.includes(folder) && fs.existsSync(path.join(skillRoot, folder)),
  );

  // The folders whose skill goes; what was linked or registered to them goes too.
  const unwired = [];
  for (const folder of chosen) {
    const dir = path.join(skillRoot, folder);
    // The command the installer linked to this folder's binary (~/.local/bin/vx-hermes, …).
    purger.removeLinkInto(path.join(home, ".local", "bin", folder), dir);
    // The link by which a host with a skill folder of its own finds it (Hermes).
    const hostLink = hostSkillLink(home, folder);
    if (hostLink) purger.removeLinkInto(hostLink, dir);
    const installed = readInstallRecord(dir);
    purger.removeInstalledFiles(dir, installed.files, home);
    if (folder === "vx-codex") purger.removeCodexSetUp(installed, home, hookScriptIn(skillRoot));
    if (folder === "vx-openclaw") purger.removeOpenClawSetUp(installed, home, dir);
    purger.removeCreated(installed);
    if (dir === shared && agentsKept.length > 0) {
      // Claude Code's part of the folder: its skill, and the vx command a checkout's install put in bin/.
      for (const name of ["SKILL.md", ".installed.json", "bin"]) purger.remove(path.join(dir, name));
    } else {
      purger.remove(dir);
    }
    unwired.push(dir);
  }
  // A shared folder without a skill of its own served the agents alone.
  if (agentsKept.length === 0 && fs.existsSync(shared) && !fs.existsSync(path.join(shared, "SKILL.md"))) {
    purger.remove(shared);
    if (!unwired.includes(shared)) unwired.push(shared);
  }
  // Claude Code's own set-up, and every link that `vx symbol_link` recorded.
  const record = path.join(home, ".config", "vx", "links.json");
  const linked = readLinkRecord(record);
  const claude = path.join(home, ".claude");
  const links = new Set([path.join(claude, "skills", "vx"), ...linked.map((r) => r.link)]);
  const settings = new Set([path.join(claude, "settings.json"), ...linked.flatMap(settingsFilesOf)]);
  if (unwired.length > 0) {
    for (const link of links) for (const dir of unwired) purger.removeLinkInto(link, dir);
    const hookScripts = unwired.map((dir) => path.join(dir, "hooks", HOOK_SCRIPT));
    for (const file of settings) purger.unregisterHooks(file, hookScripts);
    if (!full) keepLiveLinks(record, linked);
  }
  // Signing out belongs to the full uninstall only: the agents kept still need the credentials.
  if (full) {
    for (const file of ["credentials", "updater.stamp", "updater.lock", "links.json"]) {
      purger.remove(path.join(home, ".config", "vx", file));
    }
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
