// The Windows branch of install-skills.mjs on this machine: npm's layouts of a global and a local
// install built in a temporary folder, the platform told as win32, and the shims npm wrote there
// pointed at the program. The sh shim runs here as Git Bash runs it. Also the refusal of a
// platform that has no vx program.
//
//   node --test tests/packaging/install_skills_test.mjs

import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { test } from "node:test";
import assert from "node:assert/strict";

import { findPlatformProgram, placeProgram, windowsShims } from "../../packaging/install-skills.mjs";

const PLATFORM_PACKAGE = `@lumo/vx-cli-win32-${process.arch}`;
// Stands in for vx.exe where a program runs here: says how it was started.
const PROGRAM = "#!/bin/sh\nprintf '%s\\n' \"${0##*/}\" \"$@\"\nexit 7\n";

function write(file, text, mode = 0o644) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, text, { mode });
}

// An npm install of the package `name` (command `command`) under `modules`, with the platform
// package (holding vx.exe unless `withProgram` is false) and the shims npm writes in `binDir`.
function install(modules, binDir, name, command, withProgram = true) {
  const packageDir = path.join(modules, name);
  const manifest = { name, bin: { [command]: `bin/${command}` }, optionalDependencies: { [PLATFORM_PACKAGE]: "1.0.0" } };
  write(path.join(packageDir, "package.json"), JSON.stringify(manifest));
  write(path.join(packageDir, "bin", command), "#!/bin/sh\necho placeholder\n", 0o755);
  const platformDir = path.join(packageDir, "node_modules", PLATFORM_PACKAGE);
  write(path.join(platformDir, "package.json"), JSON.stringify({ name: PLATFORM_PACKAGE }));
  if (withProgram) write(path.join(platformDir, "bin", "vx.exe"), PROGRAM, 0o755);
  for (const suffix of [".cmd", ".ps1", ""]) write(path.join(binDir, command + suffix), "npm's shim of the placeholder\n");
  return { packageDir, manifest, commands: new Map([[command, path.join(packageDir, "bin", command)]]) };
}

function tempDir() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "vx-install-skills-"));
  process.on("exit", () => fs.rmSync(dir, { recursive: true, force: true }));
  return dir;
}

test("the shims start the program by its path from the shim's folder", () => {
  const prefix = "C:\\Users\\dev\\AppData\\Roaming\\npm";
  const program = `${prefix}\\node_modules\\@lumo\\vx-cli-codex\\bin\\vx-codex.exe`;
  const shims = new Map(windowsShims(path.win32.relative(prefix, program).split(/[\\/]/)));
  assert.equal(shims.get(".cmd"), '@"%~dp0node_modules\\@lumo\\vx-cli-codex\\bin\\vx-codex.exe" %*\r\n');
  assert.match(shims.get(".ps1"), /& "\$PSScriptRoot\/node_modules\/@lumo\/vx-cli-codex\/bin\/vx-codex\.exe" \$args\n/);
  assert.match(shims.get(".ps1"), /\nexit \$LASTEXITCODE\n$/);
  assert.match(shims.get(""), /\nexec "\$basedir\/node_modules\/@lumo\/vx-cli-codex\/bin\/vx-codex\.exe" "\$@"\n$/);
});

test("a global and a local install get the agent's .exe and shims that run it", () => {
  const root = tempDir();
  const layouts = [
    { name: "global", modules: path.join(root, "npm", "node_modules"), binDir: path.join(root, "npm") },
    { name: "local", modules: path.join(root, "project", "node_modules"), binDir: path.join(root, "project", "node_modules", ".bin") },
  ];
  for (const { name, modules, binDir } of layouts) {
    const { packageDir, manifest, commands } = install(modules, binDir, "@lumo/vx-cli-hermes", "vx-hermes");
    const found = findPlatformProgram(manifest, packageDir, "win32");
    assert.equal(found.trouble, undefined, name);
    placeProgram(found, commands, packageDir);
    const exe = path.join(packageDir, "bin", "vx-hermes.exe");
    assert.equal(commands.get("vx-hermes"), exe, name);
    assert.equal(fs.readFileSync(exe, "utf8"), PROGRAM, name);
    assert.equal(fs.readFileSync(path.join(packageDir, "bin", "vx-hermes"), "utf8"), "#!/bin/sh\necho placeholder\n", name);
    assert.equal(
      fs.readFileSync(path.join(binDir, "vx-hermes.cmd"), "utf8"),
      `@"%~dp0${path.relative(binDir, exe).replaceAll("/", "\\")}" %*\r\n`,
      name,
    );
    const run = spawnSync("sh", [path.join(binDir, "vx-hermes"), "read", "a b"], { encoding: "utf8" });
    assert.equal(run.status, 7, `${name}: ${run.stderr}`);
    assert.equal(run.stdout, "vx-hermes.exe\nread\na b\n", name);
  }
});

test("without the platform package's program the install says what to do and changes nothing", () => {
  const root = tempDir();
  const modules = path.join(root, "npm", "node_modules");
  const { packageDir, manifest } = install(modules, path.join(root, "npm"), "@lumo/vx-cli", "vx", false);
  assert.equal(
    findPlatformProgram(manifest, packageDir, "win32").trouble,
    `vx: ${PLATFORM_PACKAGE}, which holds the vx program for win32-${process.arch}, is not installed (were optional dependencies left out?); install again: npm install -g @lumo/vx-cli`,
  );
  assert.equal(fs.readFileSync(path.join(root, "npm", "vx.cmd"), "utf8"), "npm's shim of the placeholder\n");
  assert.ok(!fs.existsSync(path.join(packageDir, "bin", "vx.exe")));
});

test("a platform without a vx program is named as not supported", () => {
  const manifest = { name: "@lumo/vx-cli", optionalDependencies: { "@lumo/vx-cli-linux-x64": "1", "@lumo/vx-cli-win32-x64": "1" } };
  const cases = [
    { system: "win32", cpu: "arm64", libc: "", named: "win32-arm64" },
    { system: "linux", cpu: "x64", libc: "musl", named: "linux-x64 with musl" },
  ];
  const saved = { cpu: process.env.npm_config_cpu, libc: process.env.npm_config_libc };
  try {
    for (const { system, cpu, libc, named } of cases) {
      process.env.npm_config_cpu = cpu;
      process.env.npm_config_libc = libc;
      assert.match(findPlatformProgram(manifest, tempDir(), system).trouble, new RegExp(`^vx: ${named} is not supported: `), named);
    }
  } finally {
    for (const [key, value] of Object.entries(saved)) {
      if (value === undefined) delete process.env[`npm_config_${key}`];
      else process.env[`npm_config_${key}`] = value;
    }
  }
});
