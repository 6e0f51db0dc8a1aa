// The event that the agent host hands a hook on standard input.

import fs from "node:fs";

/**
 * The event as a JSON object, or null when there is none or it is not a JSON object: a hook
 * must carry on whatever it is given.
 * @returns {Record<string, unknown>|null}
 */
export function readEvent() {
  try {
    const event = JSON.parse(fs.readFileSync(0, "utf8"));
    return event !== null && typeof event === "object" && !Array.isArray(event) ? event : null;
  } catch {
    return null;
  }
}
