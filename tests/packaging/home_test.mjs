// The home rule that vx's scripts share (skill/vx/scripts/home.mjs), and the links and folders it
// derives, with POSIX and Windows paths on this machine's Node.js.
//
//   node --test tests/packaging/home_test.mjs

import os from "node:os";
import path from "node:path";
import { test } from "node:test";
import assert from "node:assert/strict";

import { homeDir, hostSkillLink } from "../../skill/vx/scripts/home.mjs";

const account = os.userInfo().homedir;

test("USERPROFILE, then HOME off Windows, then the account record; a relative home is refused", () => {
  const named = "/home/Zoë O'Brien";
  const cases = [
    { name: "the profile first", env: { USERPROFILE: "/profile", HOME: "/home/h" }, want: "/profile" },
    { name: "then HOME", env: { HOME: named }, want: named },
    { name: "an empty profile is unset", env: { USERPROFILE: "", HOME: "/home/h" }, want: "/home/h" },
    { name: "neither: the account record", env: {}, want: account },
    { name: "both empty: the account record", env: { USERPROFILE: "", HOME: "" }, want: account },
    { name: "a relative HOME", env: { HOME: "relative/path" }, error: 'home directory "relative/path" (HOME) is not an absolute path' },
    { name: "Windows: the profile", platform: "win32", env: { USERPROFILE: "C:\\Users\\José", HOME: "/h" }, want: "C:\\Users\\José" },
    { name: "Windows: a share", platform: "win32", env: { USERPROFILE: "\\\\server\\home\\me" }, want: "\\\\server\\home\\me" },
    // Not HOME but the account record, which on this machine is a POSIX path: refused there.
    {
      name: "Windows: HOME is not read",
      platform: "win32",
      env: { HOME: "C:\\elsewhere" },
      error: `home directory ${JSON.stringify(account)} (the account record) is not an absolute path`,
    },
    { name: "Windows: a drive alone", platform: "win32", env: { USERPROFILE: "C:" }, error: 'home directory "C:" (USERPROFILE) is not an absolute path' },
    { name: "Windows: the current drive's root", platform: "win32", env: { USERPROFILE: "\\Users\\me" }, error: 'home directory "\\\\Users\\\\me" (USERPROFILE) is not an absolute path' },
  ];
  for (const c of cases) {
    const run = () => homeDir(c.env, c.platform ?? "linux");
    if (c.error) assert.throws(run, { message: c.error }, c.name);
    else assert.equal(run(), c.want, c.name);
  }
});

test("Hermes finds vx-hermes in $HERMES_HOME/skills, by default ~/.hermes/skills; other hosts read ~/.agents/skills", () => {
  assert.equal(hostSkillLink("/h", "vx-hermes", {}), path.join("/h", ".hermes", "skills", "vx-hermes"));
  assert.equal(hostSkillLink("/h", "vx-hermes", { HERMES_HOME: "/srv/hermes" }), path.join("/srv/hermes", "skills", "vx-hermes"));
  for (const folder of ["vx", "vx-codex", "vx-openclaw"]) assert.equal(hostSkillLink("/h", folder, {}), "", folder);
});
