// vx's consent plugin for OpenClaw (skill/openclaw-plugin): the question it hands a real child
// program, how it turns vx's answers into OpenClaw's, which program it asks, and the task id it
// gives exec. The hooks are registered on an object shaped as OpenClaw's plugin API; the plugin
// under the real OpenClaw is tried by hand (agent --local holds a confirmed delete).
//
//   node --test tests/packaging/openclaw_plugin_test.mjs

import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { test } from "node:test";
import assert from "node:assert/strict";

import plugin, { judge, programs } from "../../skill/openclaw-plugin/index.mjs";

const dir = fs.mkdtempSync(path.join(os.tmpdir(), "vx-openclaw-plugin-"));
process.on("exit", () => fs.rmSync(dir, { recursive: true, force: true }));

// A judge that records how it was asked and answers $ANSWER, ending with $STATUS.
function standIn(name) {
  const file = path.join(dir, "bin", name);
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(
    file,
    `#!/bin/sh\nprintf '%s\\n' "$*" > "${dir}/asked"\ncat >> "${dir}/asked"\nprintf '%s' "$ANSWER"\nexit \${STATUS:-0}\n`,
    { mode: 0o755 },
  );
  return file;
}

const answer = (decision, reason) =>
  JSON.stringify({
    hookSpecificOutput: { hookEventName: "PreToolUse", permissionDecision: decision, permissionDecisionReason: reason },
  });

// The handlers the plugin registers, by hook name.
function registered() {
  const hooks = {};
  plugin.register({ on: (name, handler, options) => (hooks[name] = { handler, options }) });
  return hooks;
}

test("before exec, vx is asked as the hook script asks it, and its answer becomes OpenClaw's", async () => {
  standIn("vx");
  process.env.PATH = `${path.join(dir, "bin")}:${process.env.PATH}`;
  const { before_tool_call: hook } = registered();
  assert.deepEqual(hook.options.matcher, ["exec"]);
  const reason = 'vx-openclaw delete --yes would delete "docs/old.md" in space "team".';
  const cases = [
    {
      answer: answer("ask", reason),
      want: {
        requireApproval: {
          title: "vx asks before this command",
          description: reason,
          severity: "warning",
          allowedDecisions: ["allow-once", "deny"],
        },
      },
    },
    { answer: answer("deny", reason), want: { block: true, blockReason: reason } },
    { answer: "", want: undefined },
  ];
  for (const c of cases) {
    process.env.ANSWER = c.answer;
    const got = await hook.handler({ toolName: "exec", params: { command: "vx-openclaw delete docs/old.md --yes" } }, {});
    assert.deepEqual(got, c.want, c.answer);
    assert.equal(
      fs.readFileSync(path.join(dir, "asked"), "utf8"),
      'hook-pre-tool-use vx-openclaw\n{"hook_event_name":"PreToolUse","tool_name":"Bash","tool_input":{"command":"vx-openclaw delete docs/old.md --yes"}}',
    );
  }
  // Other tools, and Code Mode's exec, whose input is JavaScript, are not shell commands.
  fs.rmSync(path.join(dir, "asked"));
  assert.equal(await hook.handler({ toolName: "read", params: { command: "vx-openclaw delete x --yes" } }, {}), undefined);
  assert.equal(await hook.handler({ toolName: "exec", toolKind: "code_mode_exec", params: { command: "x" } }, {}), undefined);
  assert.ok(!fs.existsSync(path.join(dir, "asked")));
  delete process.env.ANSWER;
});

test("the first program there judges; when none can, a command naming vx needs approval", async () => {
  const judgeProgram = standIn("judge");
  const missing = path.join(dir, "bin", "missing");
  process.env.ANSWER = answer("ask", "asked by the judge");
  assert.deepEqual(await judge("vx-openclaw delete a --yes", undefined, [missing, judgeProgram]), {
    decision: "ask",
    reason: "asked by the judge",
  });
  const unjudged =
    "This command names vx, and vx's hook could not run vx to tell whether it confirms with --yes what vx holds back. Allow it only if you agreed to this.";
  const cases = [
    {
      name: "none there",
      programs: [missing],
      command: "VX-OPENCLAW delete a --yes",
      want: { decision: "ask", reason: unjudged },
    },
    { name: "none there, no vx named", programs: [missing], command: "ls -l", want: null },
    // An older vx that knows no host's command fails: it cannot judge for OpenClaw.
    {
      name: "the judge fails",
      programs: [judgeProgram],
      status: "3",
      command: "vx-openclaw delete a --yes",
      want: { decision: "ask", reason: unjudged },
    },
    {
      name: "the judge answers no JSON",
      programs: [judgeProgram],
      answer: "{",
      command: "vx-openclaw read file a",
      want: { decision: "ask", reason: unjudged },
    },
  ];
  for (const c of cases) {
    process.env.STATUS = c.status ?? "0";
    process.env.ANSWER = c.answer ?? answer("ask", "asked by the judge");
    assert.deepEqual(await judge(c.command, undefined, c.programs), c.want, c.name);
  }
  delete process.env.STATUS;
  delete process.env.ANSWER;
});

// OpenClaw loads the plugin from a copy elsewhere: the package's program is found from the home.
test("the package's program is looked for in the home's skill folder, after vx and vx-openclaw", () => {
  const home = path.join(dir, "Zoë O'Brien");
  assert.deepEqual(programs({ HOME: home }, "linux"), [
    "vx",
    "vx-openclaw",
    path.join(home, ".agents", "skills", "vx-openclaw", "bin", "vx-openclaw"),
  ]);
  assert.equal(programs({ USERPROFILE: home, HOME: "/elsewhere" }, "linux")[2], path.join(home, ".agents/skills/vx-openclaw/bin/vx-openclaw"));
  assert.ok(programs({ USERPROFILE: "C:\\Users\\Zoë", HOME: "/elsewhere" }, "win32")[2].endsWith("vx-openclaw.exe"));
  assert.deepEqual(programs({ HOME: "relative/home" }, "linux"), ["vx", "vx-openclaw"]);
});

test("exec gets OpenClaw's session id as VX_TASK_ID, unless the user set one", () => {
  const { resolve_exec_env: hook } = registered();
  const saved = process.env.VX_TASK_ID;
  try {
    delete process.env.VX_TASK_ID;
    assert.deepEqual(hook.handler({ toolName: "exec" }, { sessionId: "s-1" }), { VX_TASK_ID: "s-1" });
    assert.equal(hook.handler({ toolName: "exec" }, {}), undefined);
    process.env.VX_TASK_ID = "mine";
    assert.equal(hook.handler({ toolName: "exec" }, { sessionId: "s-1" }), undefined);
  } finally {
    if (saved === undefined) delete process.env.VX_TASK_ID;
    else process.env.VX_TASK_ID = saved;
  }
});
