#!/usr/bin/env node
// The task-id line of vx's reminder at the start of an agent session, for the host whose command
// is the first argument (vx-codex, vx-hermes, vx-openclaw; absent for Claude Code's vx). It gives
// the session's id to the session's later shell commands as VX_TASK_ID, through the environment
// file that the host names in CLAUDE_ENV_FILE, unless VX_TASK_ID is set already, and says which
// task id is in use. Codex has no such file, but vx-codex takes the task id from the
// CODEX_THREAD_ID that Codex gives every command. It prints nothing when the event carries no
// session id (no event, bad JSON): run-hook.cmd then says what to do without one.

import fs from "node:fs";
import { readEvent } from "./lib/event.mjs";

/** `text` as one word for sh and bash: in single quotes, each ' written as '\''. */
function shellQuote(text) {
  return `'${text.replaceAll("'", "'\\''")}'`;
}

// Appends the export line; says whether it was written. A file whose last line is open gets a
// line break first.
function exportTaskId(envFile, id) {
  if (!envFile) return false;
  try {
    let before = "";
    if (fs.existsSync(envFile)) {
      const content = fs.readFileSync(envFile);
      if (content.length && content[content.length - 1] !== 0x0a) before = "\n";
    }
    fs.appendFileSync(envFile, `${before}export VX_TASK_ID=${shellQuote(id)}\n`);
    return true;
  } catch {
    return false;
  }
}

function taskIdLine(event, command) {
  const preset = process.env.VX_TASK_ID;
  if (preset) return `Task id: ${preset} (from VX_TASK_ID).`;
  const id = event?.session_id;
  if (typeof id !== "string" || !id || id.includes("\0")) return "";
  if (command === "vx-codex") {
    return (
      `Task id for this session: ${id} (vx-codex takes it from CODEX_THREAD_ID, which Codex sets ` +
      "for every command; no --task-id needed)."
    );
  }
  if (exportTaskId(process.env.CLAUDE_ENV_FILE, id)) {
    return `Task id for this session: ${id} (VX_TASK_ID is set for your shell commands).`;
  }
  const quoted = shellQuote(id);
  return (
    `Task id for this session: ${id}; pass --task-id ${quoted} to every ${command} command ` +
    `(or put VX_TASK_ID=${quoted} before it).`
  );
}

// Only vx's own commands are taken, as run-hook.cmd takes them.
const hosts = ["vx-codex", "vx-hermes", "vx-openclaw"];
const command = hosts.includes(process.argv[2]) ? process.argv[2] : "vx";
// The event is read in any case, so that the host's write never meets a closed pipe.
const line = taskIdLine(readEvent(), command);
if (line) process.stdout.write(`${line}\n`);
