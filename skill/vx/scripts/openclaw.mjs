// What vx sets up for OpenClaw, for vx's installer and its removal script: entries in OpenClaw's
// config that show the vx-openclaw skill in every state dir (`agent exec` makes a new one for
// each run, which leaves ~/.agents/skills out) and load vx's consent plugin, which ships in the
// skill folder. Every skill folder carries its own copy beside purge.mjs.

import path from "node:path";

import { laidOut, parsePlainJson, withListItem, withoutListItem } from "./json-text.mjs";

// The consent plugin's id, as its manifest gives it, and its folder in the skill folder.
export const PLUGIN_ID = "vx-consent";
export const pluginDir = (skillDir) => path.join(skillDir, "plugin");

// OpenClaw's config file, found as OpenClaw finds it: $OPENCLAW_CONFIG_PATH, else
// $OPENCLAW_STATE_DIR/openclaw.json, else ~/.openclaw/openclaw.json (full paths only).
export function configFile(home, env = process.env) {
  const full = (value) => value && path.isAbsolute(value);
  if (full(env.OPENCLAW_CONFIG_PATH)) return env.OPENCLAW_CONFIG_PATH;
  return path.join(full(env.OPENCLAW_STATE_DIR) ? env.OPENCLAW_STATE_DIR : path.join(home, ".openclaw"), "openclaw.json");
}

// vx's entries for the skill folder `skillDir`: a key path and the list item there.
export function entries(skillDir) {
  return [
    { keys: ["skills", "load", "extraDirs"], item: skillDir },
    { keys: ["plugins", "allow"], item: PLUGIN_ID },
    { keys: ["plugins", "load", "paths"], item: pluginDir(skillDir) },
  ];
}

// The entries as a person adds them by hand, for when vx cannot.
export const byHand = (skillDir) => entries(skillDir).map(({ keys, item }) => `${keys.join(".")}: [${JSON.stringify(item)}]`).join(", ");

// The config text `text` (empty for none) with vx's entries; every other byte stays. Gives
// { text, created }: the key paths of the objects and lists vx made. Throws for a text that vx
// does not edit (JSON5, which OpenClaw also reads), saying why.
export function configWithVx(text, skillDir) {
  const fresh = !text.trim();
  if (fresh) text = "{}\n";
  parsePlainJson(text);
  const created = [];
  for (const { keys, item } of entries(skillDir)) {
    const added = withListItem(text, keys, item);
    text = added.text;
    for (const made of added.created) if (!created.some((c) => c.join(".") === made.join("."))) created.push(made);
  }
  return { text: fresh ? laidOut(text) : text, created };
}

// The config text `text` without vx's entries, and without the objects and lists on their way
// that are left empty and that `created` (key paths) says vx made. Throws as configWithVx does.
export function configWithoutVx(text, skillDir, created) {
  parsePlainJson(text);
  const ours = (keys) => created.some((c) => c.join(".") === keys.join("."));
  for (const { keys, item } of entries(skillDir)) text = withoutListItem(text, keys, item, ours);
  return text;
}
