#!/usr/bin/env node
// Updates the npm-installed vx package in the background. vx starts it, detached, when the
// service says a newer client is wanted:
//
//   node vx-updater.mjs --quiet --trigger=api-header
//
// At most one run at a time (a lock file, stale after 10 minutes) and at most one per hour (a
// stamp file), both in ~/.config/vx of vx's home (home.mjs). It never fails loudly: every outcome
// ends with status 0, and with --quiet nothing is printed.

import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";

import { homeDir } from "./home.mjs";

const MIN_INTERVAL_MS = 60 * 60 * 1000;
const LOCK_STALE_MS = 10 * 60 * 1000;
// Below the lock's staleness, so a run that hangs never overlaps the next one.
const INSTALL_TIMEOUT_MS = 5 * 60 * 1000;
const LIST_TIMEOUT_MS = 60 * 1000;

const args = process.argv.slice(2);
const quiet = args.includes("--quiet");
const trigger = (args.find((a) => a.startsWith("--trigger=")) ?? "--trigger=manual").slice("--trigger=".length);
const npm = process.platform === "win32" ? "npm.cmd" : "npm";
const shell = process.platform === "win32";

function log(message) {
  if (!quiet) process.stderr.write(`vx-updater: ${message}\n`);
}

function ageMs(file) {
  try {
    return Date.now() - fs.statSync(file).mtimeMs;
  } catch {
    return Infinity;
  }
}

// A stamp from the future (the clock moved back) does not hold updates off.
function ranRecently(stamp) {
  const age = ageMs(stamp);
  return age >= 0 && age < MIN_INTERVAL_MS;
}

// The lock's descriptor, or null when another run holds it.
function acquireLock(lock) {
  for (let attempt = 0; attempt < 2; attempt++) {
    try {
      const fd = fs.openSync(lock, "wx", 0o600);
      fs.writeSync(fd, `${process.pid}\n`);
      return fd;
    } catch (err) {
      if (err.code !== "EEXIST") throw err;
      if (ageMs(lock) <= LOCK_STALE_MS) return null;
      // Left behind by a run that died; take it over.
      fs.rmSync(lock, { force: true });
    }
  }
  return null;
}

// Every package of vx's agent table, which the packaging writes beside this script (agents.json).
function knownPackages() {
  const agents = JSON.parse(fs.readFileSync(new URL("./agents.json", import.meta.url), "utf8"));
  return agents.flatMap((agent) => agent.packages).sort();
}

function installedPackages() {
  const listed = spawnSync(npm, ["ls", "-g", "--depth=0", "--json"], {
    encoding: "utf8",
    stdio: ["ignore", "pipe", "ignore"],
    timeout: LIST_TIMEOUT_MS,
    shell,
  });
  if (listed.error) {
    log(`npm is not available: ${listed.error.message}`);
    return [];
  }
  const installed = Object.keys(JSON.parse(listed.stdout || "{}").dependencies ?? {});
  return knownPackages().filter((name) => installed.includes(name));
}

function update() {
  const dir = path.join(homeDir(), ".config", "vx");
  fs.mkdirSync(dir, { recursive: true, mode: 0o700 });
  const stamp = path.join(dir, "updater.stamp");
  const lock = path.join(dir, "updater.lock");

  if (ranRecently(stamp)) {
    log("checked within the last hour; nothing to do");
    return;
  }
  const fd = acquireLock(lock);
  if (fd === null) {
    log("another update is running");
    return;
  }
  try {
    // Another run may have finished between our first look and taking the lock.
    if (ranRecently(stamp)) return;
    // Stamped before npm runs, so a failing update is not retried on every request.
    fs.writeFileSync(stamp, `${new Date().toISOString()} ${trigger}\n`);
    const packages = installedPackages();
    if (packages.length === 0) {
      log("no npm-installed vx package found; nothing to update");
      return;
    }
    for (const name of packages) {
      // The install script puts the new skill folders in place; npm 11.16 and later run it only
      // for the packages named here (older ones ignore the setting).
      const result = spawnSync(npm, ["install", "-g", `--allow-scripts=${name}`, `${name}@latest`], {
        stdio: quiet ? "ignore" : ["ignore", "inherit", "inherit"],
        timeout: INSTALL_TIMEOUT_MS,
        shell,
      });
      if (result.error || result.status !== 0) log(`updating ${name} failed`);
      else log(`updated ${name}`);
    }
  } finally {
    fs.closeSync(fd);
    fs.rmSync(lock, { force: true });
  }
}

try {
  update();
} catch (err) {
  log(err?.message ?? String(err));
}
process.exit(0);
