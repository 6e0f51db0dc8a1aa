// Where vx's files go in the user's home, for the scripts of the skill package and its installer:
// the home directory by vx's own rule, the folders of the shells' completions, and the skill
// folders of the agent hosts that do not read ~/.agents/skills. Every skill folder carries its
// own copy beside purge.mjs.

import fs from "node:fs";
import os from "node:os";
import path from "node:path";

// The home directory of vx, its hooks and the agent hosts: USERPROFILE when set, else HOME (not
// on Windows), else the account record's home. Throws when there is none, or when the one found
// is not a full path (USERPROFILE=C:, HOME=relative/path): that would name a different folder in
// every working directory.
export function homeDir(env = process.env, platform = process.platform) {
  const found = [["USERPROFILE", env.USERPROFILE]];
  if (platform !== "win32") found.push(["HOME", env.HOME]);
  found.push(["the account record", accountHome()]);
  const [source, home] = found.find(([, value]) => value) ?? [];
  if (!home) throw new Error("cannot find the home directory (set HOME)");
  if (!isFullPath(home, platform)) throw new Error(`home directory ${JSON.stringify(home)} (${source}) is not an absolute path`);
  return home;
}

function accountHome() {
  try {
    return os.userInfo().homedir;
  } catch {
    return "";
  }
}

// A drive and a root ("C:\Users\me") or a share ("\\server\share") on Windows; "/…" elsewhere.
// Node's own test takes "\Users\me" (the current drive's) for a full path.
function isFullPath(file, platform) {
  if (platform !== "win32") return file.startsWith("/");
  return /^[A-Za-z]:[\\/]/.test(file) || /^[\\/]{2}[^\\/]/.test(file);
}

// Where each shell looks for a user's own completions of the command `name`.
export function completionFiles(home, name, env = process.env) {
  const dataHome = env.XDG_DATA_HOME || path.join(home, ".local", "share");
  const configHome = env.XDG_CONFIG_HOME || path.join(home, ".config");
  const bashDir = env.BASH_COMPLETION_USER_DIR || path.join(dataHome, "bash-completion");
  return [
    { shell: "bash", file: path.join(bashDir, "completions", name) },
    { shell: "zsh", file: path.join(dataHome, "zsh", "site-functions", `_${name}`) },
    { shell: "fish", file: path.join(configHome, "fish", "completions", `${name}.fish`) },
  ];
}

// The link by which an agent host that reads its skills from a folder of its own finds the skill
// folder `folder`, or "" when the host reads ~/.agents/skills. Hermes reads $HERMES_HOME/skills.
export function hostSkillLink(home, folder, env = process.env) {
  if (folder !== "vx-hermes") return "";
  const hermesHome = env.HERMES_HOME && path.isAbsolute(env.HERMES_HOME) ? env.HERMES_HOME : path.join(home, ".hermes");
  return path.join(hermesHome, "skills", folder);
}

// What the installer of the skill folder `skillDir` put elsewhere, as it listed it in the
// folder's .installed.json: the completion scripts it wrote (`files`), the host folders it set up
// (`codexHome`, `openclawConfig`: "" when none) and what it made there that was not there
// before (`created`: {path} for a file or folder, {path, keys} for a key path in a JSON file).
// Only full paths are kept; a missing or unreadable list lists nothing.
export function readInstallRecord(skillDir) {
  let record = {};
  try {
    record = JSON.parse(fs.readFileSync(path.join(skillDir, ".installed.json"), "utf8")) ?? {};
  } catch {
    // Nothing listed.
  }
  const full = (value) => typeof value === "string" && path.isAbsolute(value);
  const keys = (value) => Array.isArray(value) && value.length > 0 && value.every((k) => typeof k === "string");
  return {
    files: Array.isArray(record.files) ? record.files.filter(full) : [],
    codexHome: full(record.codexHome) ? record.codexHome : "",
    openclawConfig: full(record.openclawConfig) ? record.openclawConfig : "",
    created: (Array.isArray(record.created) ? record.created : []).filter(
      (c) => full(c?.path) && (c.keys === undefined || keys(c.keys)),
    ),
  };
}
