// What an npm install of an agent's package sets up around its skill folder, and what the
// shipped purge.mjs then takes away: each command's program in its skill folder's bin/, vx's
// rules and hooks for Codex, and vx's entries in OpenClaw's config, in a home with a space, an
// apostrophe and non-ASCII letters, beside other tools' entries. The install script runs as npm
// runs it, in a package laid out as npm lays it out, with a stand-in for the platform's vx.
//
//   node --test tests/packaging/install_hosts_test.mjs

import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { test } from "node:test";
import assert from "node:assert/strict";
import { fileURLToPath } from "node:url";

import { hooksWithVx, rulesText } from "../../skill/vx/scripts/codex.mjs";
import { quotedHookScript } from "../../skill/vx/scripts/hook-command.mjs";

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..", "..");

// Stands in for the platform's vx: starts, and prints a completion script.
const PROGRAM = `#!/bin/sh
case "$1" in
  --version) echo "\${0##*/} version 0.0.0" ;;
  completion) echo "# $2 completion of \${0##*/}" ;;
  *) exit 3 ;;
esac
`;

function write(file, text, mode = 0o644) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, text, { mode });
}

const read = (file) => fs.readFileSync(file, "utf8");

function tempDir() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "vx-install-hosts-"));
  process.on("exit", () => fs.rmSync(dir, { recursive: true, force: true }));
  return dir;
}

// The skill folders as the agents' packages ship them: the shared folder without its SKILL.md,
// and every agent's own, filled from the template.
const shippedSkills = (() => {
  let dir;
  return () => {
    if (dir) return dir;
    dir = tempDir();
    fs.cpSync(path.join(repo, "skill", "vx"), path.join(dir, "vx"), { recursive: true });
    fs.rmSync(path.join(dir, "vx", "SKILL.md"));
    const made = spawnSync("cmake", [`-DOUT=${dir}`, "-P", path.join(repo, "packaging", "agent-skills.cmake")], {
      encoding: "utf8",
    });
    assert.equal(made.status, 0, made.stderr);
    return dir;
  };
})();

// A test machine: a home of a user's shape, an npm prefix and a stand-in npm for purge.mjs.
function machine() {
  const root = tempDir();
  const home = path.join(root, "Zoë O'Brien home");
  fs.mkdirSync(home);
  const fakeBin = path.join(root, "fakebin");
  write(path.join(fakeBin, "npm"), "#!/bin/sh\necho '{}'\n", 0o755);
  return {
    root,
    home,
    env: { PATH: `${fakeBin}:${path.dirname(process.execPath)}:/usr/bin:/bin`, HOME: home, USERPROFILE: home },
  };
}

// Lays out the package of `command` under the prefix of `m` as `npm install -g` does and runs its
// install script; gives the run and the package's folder.
function npmInstall(m, command, env = {}) {
  const name = `@lumo/vx-cli-${command.replace(/^vx-/, "")}`;
  const packageDir = path.join(m.root, "npm", "lib", "node_modules", name);
  if (!fs.existsSync(packageDir)) {
    const platform = `@lumo/vx-cli-${process.platform}-${process.arch}`;
    write(
      path.join(packageDir, "package.json"),
      JSON.stringify({ name, bin: { [command]: `bin/${command}` }, optionalDependencies: { [platform]: "1" } }),
    );
    write(path.join(packageDir, "bin", command), "#!/bin/sh\nexit 1\n", 0o755);
    write(path.join(packageDir, "node_modules", platform, "package.json"), JSON.stringify({ name: platform }));
    write(path.join(packageDir, "node_modules", platform, "bin", "vx"), PROGRAM, 0o755);
    fs.copyFileSync(path.join(repo, "packaging", "install-skills.mjs"), path.join(packageDir, "install-skills.mjs"));
    fs.mkdirSync(path.join(packageDir, "skill"));
    for (const folder of ["vx", command])
      fs.cpSync(path.join(shippedSkills(), folder), path.join(packageDir, "skill", folder), { recursive: true });
  }
  const run = spawnSync(process.execPath, [path.join(packageDir, "install-skills.mjs")], {
    encoding: "utf8",
    env: { ...m.env, ...env },
  });
  return { run, packageDir };
}

function purge(m, folder, alias) {
  return spawnSync(process.execPath, [path.join(m.home, ".agents", "skills", folder, "scripts", "purge.mjs"), alias], {
    encoding: "utf8",
    env: m.env,
  });
}

const skillDir = (m, folder) => path.join(m.home, ".agents", "skills", folder);

test("each command's program goes to its skill folder's bin/; the shared folder keeps the vx package's", () => {
  const m = machine();
  // What the vx package installed before.
  write(path.join(skillDir(m, "vx"), "SKILL.md"), "the vx skill\n");
  write(path.join(skillDir(m, "vx"), "bin", "vx"), "the vx package's vx\n", 0o755);
  const { run, packageDir } = npmInstall(m, "vx-openclaw");
  assert.equal(run.status, 0, run.stderr);
  const program = path.join(packageDir, "node_modules", `@lumo/vx-cli-${process.platform}-${process.arch}`, "bin", "vx");
  const placed = path.join(skillDir(m, "vx-openclaw"), "bin", "vx-openclaw");
  assert.equal(fs.statSync(placed).ino, fs.statSync(program).ino, "hard-linked to the platform's program");
  assert.equal(read(path.join(skillDir(m, "vx"), "SKILL.md")), "the vx skill\n");
  assert.equal(read(path.join(skillDir(m, "vx"), "bin", "vx")), "the vx package's vx\n");
  for (const script of ["purge.mjs", "agents.json", "home.mjs", "json-text.mjs", "hook-command.mjs", "codex.mjs", "openclaw.mjs"]) {
    assert.ok(fs.existsSync(path.join(skillDir(m, "vx-openclaw"), "scripts", script)), script);
  }
  assert.ok(fs.existsSync(path.join(skillDir(m, "vx-openclaw"), "plugin", "openclaw.plugin.json")));
});

test("a prefix's install (the Debian package's) sets up only the hosts that are there", () => {
  const m = machine();
  const share = path.join(m.root, "usr", "share", "vx");
  fs.cpSync(shippedSkills(), path.join(share, "skill"), { recursive: true });
  fs.copyFileSync(path.join(repo, "packaging", "install-skills.mjs"), path.join(share, "install-skills.mjs"));
  for (const command of ["vx-codex", "vx-openclaw"]) write(path.join(m.root, "usr", "bin", command), PROGRAM, 0o755);
  fs.mkdirSync(path.join(m.home, ".codex"));
  const run = spawnSync(process.execPath, [path.join(share, "install-skills.mjs")], { encoding: "utf8", env: m.env });
  assert.equal(run.status, 0, run.stderr);
  assert.match(run.stdout, /^vx: set up for Codex: /m);
  assert.ok(fs.existsSync(path.join(m.home, ".codex", "rules", "vx.rules")));
  assert.doesNotMatch(run.stdout, /OpenClaw/);
  assert.ok(!fs.existsSync(path.join(m.home, ".openclaw")));
  // The prefix's commands are on PATH: the skill folders get no copy.
  assert.ok(!fs.existsSync(path.join(skillDir(m, "vx-codex"), "bin")));
});

// Another tool's hooks and keys, laid out by hand.
const OTHERS_HOOKS = `{
  "hooks": {
    "PreToolUse": [
      { "matcher": "Bash", "hooks": [{ "type": "command", "command": "/opt/guard/run-hook.cmd check", "timeout": 5 }] }
    ]
  },
  "note": "kept"
}
`;

test("Codex: vx's rules and hooks beside another tool's, written once, and purge takes exactly them", () => {
  const m = machine();
  const cases = [
    { name: "~/.codex", env: {}, codex: path.join(m.home, ".codex") },
    // Codex's own variable; purge finds the folder from the install's record without it.
    { name: "CODEX_HOME", env: { CODEX_HOME: path.join(m.root, "codex home") }, codex: path.join(m.root, "codex home") },
  ];
  for (const c of cases) {
    write(path.join(c.codex, "hooks.json"), OTHERS_HOOKS);
    const { run } = npmInstall(m, "vx-codex", c.env);
    assert.equal(run.status, 0, `${c.name}: ${run.stderr}`);
    const hooksFile = path.join(c.codex, "hooks.json");
    const rules = path.join(c.codex, "rules", "vx.rules");
    assert.match(
      run.stdout,
      new RegExp(
        `^vx: set up for Codex: rules in ${rules}, hooks in ${hooksFile}\\. Codex asks you once to trust the hooks .*network_access = true$`,
        "m",
      ),
      c.name,
    );
    assert.equal(read(rules), rulesText(), c.name);
    const script = quotedHookScript(path.join(skillDir(m, "vx"), "hooks", "run-hook.cmd"));
    const hooks = JSON.parse(read(hooksFile));
    assert.deepEqual(
      hooks.hooks.SessionStart,
      [{ hooks: [{ type: "command", command: `${script} session-start vx-codex` }] }],
      c.name,
    );
    assert.deepEqual(
      hooks.hooks.PreToolUse[1],
      { matcher: "Bash", hooks: [{ type: "command", command: `${script} pre-tool-use-vx vx-codex` }] },
      c.name,
    );
    assert.equal(hooks.note, "kept");
    // Codex asks to trust hooks again when their file changes: a second install leaves it be.
    const written = fs.statSync(hooksFile);
    assert.equal(npmInstall(m, "vx-codex", c.env).run.status, 0);
    assert.equal(fs.statSync(hooksFile).mtimeMs, written.mtimeMs, `${c.name}: hooks.json rewritten`);

    const purged = purge(m, "vx-codex", "codex");
    assert.equal(purged.status, 0, `${c.name}: ${purged.stderr}`);
    assert.equal(read(hooksFile), OTHERS_HOOKS, c.name);
    assert.ok(!fs.existsSync(path.join(c.codex, "rules")), `${c.name}: vx made rules/, which is left empty`);
  }
});

test("Codex's hooks: vx's earlier entries are replaced, however their command names the script", () => {
  const script = "/home/Zoë O'Brien/.agents/skills/vx/hooks/run-hook.cmd";
  const quoted = quotedHookScript(script);
  const entry = (command) => ({
    matcher: "Bash",
    hooks: [
      { type: "command", command },
      { type: "command", command: "my-own.sh" },
    ],
  });
  for (const old of [`${script} pre-tool-use-vx`, `${quoted} pre-tool-use-vx`, `"${script}" pre-tool-use-vx vx-codex`]) {
    const text = JSON.stringify({ hooks: { PreToolUse: [entry(old)] } }, null, 2);
    const hooks = JSON.parse(hooksWithVx(text, script)).hooks;
    assert.deepEqual(hooks.PreToolUse[0], { matcher: "Bash", hooks: [{ type: "command", command: "my-own.sh" }] }, old);
    assert.equal(hooks.PreToolUse[1].hooks[0].command, `${quoted} pre-tool-use-vx vx-codex`, old);
    assert.equal(hooks.PreToolUse.length, 2, old);
  }
  // A command naming the script in a later word is not vx's.
  const other = `/usr/bin/audit ${script}`;
  assert.equal(
    JSON.parse(hooksWithVx(JSON.stringify({ hooks: { PreToolUse: [entry(other)] } }), script)).hooks.PreToolUse[0].hooks[0]
      .command,
    other,
  );
  assert.throws(() => hooksWithVx("{ hooks: {} } // JSON5", script), /is not plain JSON/);
  assert.throws(() => hooksWithVx('{"hooks": []}', script), /"hooks" is a list, not an object/);
});

// OpenClaw's config as a user's may be: other plugins allowed and loaded, a key of another kind.
const OTHERS_CONFIG = `{
  "agents": { "defaults": { "model": { "primary": "mock/mock-model" } } },
  "plugins": {
    "allow": ["memory-lancedb"],
    "load": {
      "paths": []
    }
  }
}
`;

// The same without a list of the plugins to load: OpenClaw loads those it turns on by itself.
const OTHERS_CONFIG_NO_ALLOW = `{
  "plugins": {
    "entries": {
      "browser": { "enabled": true }
    }
  }
}
`;

test("OpenClaw: vx's entries beside the user's, purge takes exactly them and what vx made for them", () => {
  const m = machine();
  const stateDir = path.join(m.root, "état d'OpenClaw");
  const userConfig = path.join(m.home, ".openclaw", "openclaw.json");
  const cases = [
    { name: "the user's config", env: {}, file: userConfig, before: OTHERS_CONFIG },
    { name: "no plugins.allow", env: {}, file: userConfig, before: OTHERS_CONFIG_NO_ALLOW },
    {
      name: "OPENCLAW_STATE_DIR, no config yet",
      env: { OPENCLAW_STATE_DIR: stateDir },
      file: path.join(stateDir, "openclaw.json"),
      before: null,
    },
  ];
  for (const c of cases) {
    if (c.before !== null) write(c.file, c.before);
    const { run } = npmInstall(m, "vx-openclaw", c.env);
    assert.equal(run.status, 0, `${c.name}: ${run.stderr}`);
    assert.match(run.stdout, new RegExp(`^vx: set up for OpenClaw in ${c.file}: `, "m"), c.name);
    const dir = skillDir(m, "vx-openclaw");
    const config = JSON.parse(read(c.file));
    assert.deepEqual(config.skills.load.extraDirs, [dir], c.name);
    // A list of the plugins to load gets vx's; none is started, as it would switch off the rest.
    if (c.before === OTHERS_CONFIG) assert.deepEqual(config.plugins.allow, ["memory-lancedb", "vx-consent"], c.name);
    else {
      assert.equal(config.plugins.allow, undefined, c.name);
      assert.deepEqual(config.plugins.entries["vx-consent"], { enabled: true }, c.name);
    }
    assert.deepEqual(config.plugins.load.paths, [path.join(dir, "plugin")], c.name);
    const written = read(c.file);
    assert.equal(npmInstall(m, "vx-openclaw", c.env).run.status, 0);
    assert.equal(read(c.file), written, `${c.name}: a second install adds nothing`);

    const purged = purge(m, "vx-openclaw", "openclaw");
    assert.equal(purged.status, 0, `${c.name}: ${purged.stderr}`);
    if (c.before !== null) assert.equal(read(c.file), c.before, c.name);
    else assert.ok(!fs.existsSync(stateDir), `${c.name}: vx made the folder and the file`);
  }
});

test("OpenClaw: a config that is not plain JSON is left as it is, with what to add by hand", () => {
  const m = machine();
  const file = path.join(m.home, ".openclaw", "openclaw.json");
  const json5 = "// mine\n{ agents: { defaults: {} } }\n";
  write(file, json5);
  const { run } = npmInstall(m, "vx-openclaw");
  assert.equal(run.status, 0, run.stderr);
  const dir = skillDir(m, "vx-openclaw");
  assert.equal(
    run.stderr.split("\n").find((l) => l.startsWith("vx-openclaw: OpenClaw is not set up")),
    `vx-openclaw: OpenClaw is not set up: ${file}: it is not plain JSON (${errorOf(json5)}); add by hand: ` +
      `skills.load.extraDirs: [${JSON.stringify(dir)}], plugins.entries.vx-consent.enabled: true, plugins.load.paths: [${JSON.stringify(path.join(dir, "plugin"))}]`,
  );
  assert.equal(read(file), json5);
  // Entries added by hand are for the user to take out again: purge says so and fails.
  const byHand = `// mine\n{ plugins: { allow: ['vx-consent'], load: { paths: [${JSON.stringify(path.join(dir, "plugin"))}] } } }\n`;
  write(file, byHand);
  const purged = purge(m, "vx-openclaw", "openclaw");
  assert.equal(purged.status, 1);
  assert.match(
    purged.stderr,
    new RegExp(
      `could not remove vx's entries from .*: it is not plain JSON .*; remove by hand the entries naming vx-consent and ${dir}\n`,
    ),
  );
  assert.equal(read(file), byHand);
  // One that names nothing of vx's is none of purge's business.
  assert.equal(npmInstall(m, "vx-openclaw").run.status, 0);
  write(file, json5);
  assert.equal(purge(m, "vx-openclaw", "openclaw").status, 0);
  assert.equal(read(file), json5);
});

test("OpenClaw: what stands where vx's entries go is the user's", async () => {
  const { configWithVx } = await import("../../skill/vx/scripts/openclaw.mjs");
  const cases = [
    {
      config: { plugins: { entries: { "vx-consent": { enabled: false } } } },
      error: /^"plugins\.entries\.vx-consent\.enabled" is false, which vx leaves as it is; add by hand: /,
    },
    { config: { plugins: [] }, error: /^"plugins" is a list, not an object; add by hand: / },
    {
      config: { skills: { load: { extraDirs: "~/skills" } } },
      error: /^"skills\.load\.extraDirs" is a single value, not a list; add by hand: /,
    },
    { config: [], error: /^it holds a list, not an object; add by hand: / },
  ];
  for (const c of cases) {
    assert.throws(
      () => configWithVx(JSON.stringify(c.config), "/h/.agents/skills/vx-openclaw"),
      { message: c.error },
      JSON.stringify(c.config),
    );
  }
});

function errorOf(text) {
  try {
    JSON.parse(text);
  } catch (err) {
    return err.message.replace(/\s+/g, " ");
  }
  return "";
}
