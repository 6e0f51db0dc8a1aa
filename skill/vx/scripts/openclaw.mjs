// What vx sets up for OpenClaw, for vx's installer and its removal script: entries in OpenClaw's
// config that show the vx-openclaw skill in every state dir (`agent exec` makes a new one for
// each run, which leaves ~/.agents/skills out) and load vx's consent plugin, which ships in the
// skill folder. Every skill folder carries its own copy beside purge.mjs.

import path from "node:path";

import { laidOut, parsePlainJson, withListItem, withMember, withoutListItem, withoutMember } from "./json-text.mjs";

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

// vx's entries for the skill folder `skillDir`: a key path, and the item of the list there or
// the value of the member. OpenClaw loads a plugin from plugins.load.paths only when the config
// names it: in plugins.allow where there is that list; else by enabling it, since a list that
// vx started would be the only one, and would switch off the plugins that OpenClaw turns on by
// itself (its browser, its GitHub tools, …).
export function entries(skillDir, allowList) {
  return [
    { keys: ["skills", "load", "extraDirs"], item: skillDir },
    allowList
      ? { keys: ["plugins", "allow"], item: PLUGIN_ID }
      : { keys: ["plugins", "entries", PLUGIN_ID, "enabled"], value: true },
    { keys: ["plugins", "load", "paths"], item: pluginDir(skillDir) },
  ];
}

// Whether the config text `text` (plain JSON) lists the plugins to load.
const hasAllowList = (text) => Array.isArray(parsePlainJson(text)?.plugins?.allow);

// The entries as a person adds them by hand, for when vx cannot.
const byHand = (skillDir, allowList) =>
  entries(skillDir, allowList)
    .map(
      ({ keys, item, value }) => `${keys.join(".")}: ${item === undefined ? JSON.stringify(value) : `[${JSON.stringify(item)}]`}`,
    )
    .join(", ");

// The config text `text` (empty for none) with vx's entries; every other byte stays. Gives
// { text, created }: the key paths of the objects and lists vx made. Throws for a text that vx
// does not edit (JSON5, which OpenClaw also reads), saying why and what to add by hand.
export function configWithVx(text, skillDir) {
  const fresh = !text.trim();
  if (fresh) text = "{}\n";
  let allowList = false;
  try {
    allowList = hasAllowList(text);
    const created = [];
    for (const { keys, item, value } of entries(skillDir, allowList)) {
      const added = item === undefined ? withMember(text, keys, value) : withListItem(text, keys, item);
      text = added.text;
      for (const made of added.created) if (!created.some((c) => c.join(".") === made.join("."))) created.push(made);
    }
    return { text: fresh ? laidOut(text) : text, created };
  } catch (err) {
    throw new Error(`${err.message}; add by hand: ${byHand(skillDir, allowList)}`);
  }
}

// The config text `text` without vx's entries, in either form, and without the objects and
// lists on their way that are left empty and that `created` (key paths) says vx made. Throws for
// a text that vx does not edit, saying why.
export function configWithoutVx(text, skillDir, created) {
  const ours = (keys) => created.some((c) => c.join(".") === keys.join("."));
  parsePlainJson(text);
  for (const { keys, item, value } of [...entries(skillDir, true), entries(skillDir, false)[1]]) {
    text = item === undefined ? withoutMember(text, keys, value, ours) : withoutListItem(text, keys, item, ours);
  }
  return text;
}
