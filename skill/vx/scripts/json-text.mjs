// Edits of other tools' JSON files in their text: what vx adds or takes away is cut into or out
// of the text as written, so every other byte of the file stays. For vx's installer and its
// removal script; every skill folder carries its own copy beside purge.mjs.

import fs from "node:fs";

// The parsed value of `text`; throws, saying how to go on, for a text that is not plain JSON
// (JSON5, comments, a byte order mark), which vx does not edit.
export function parsePlainJson(text) {
  if (text.startsWith("\uFEFF")) throw new Error("it starts with a byte order mark, which vx does not edit");
  try {
    return JSON.parse(text);
  } catch (err) {
    // On one line: the parser's message quotes the text, line breaks and all.
    throw new Error(`it is not plain JSON (${err.message.replace(/\s+/g, " ")})`);
  }
}

// A JSON text's value with where each part lies: `start` and `end` offsets; an object's
// `members` ({key, start: where the key starts, value}), an array's `items`. `text` is valid JSON.
export function parseSpans(text) {
  let i = 0;
  const skipSpace = () => {
    while (i < text.length && " \t\n\r".includes(text[i])) i++;
  };
  const skipString = () => {
    for (i++; text[i] !== '"'; i++) if (text[i] === "\\") i++;
    i++;
  };
  const value = () => {
    skipSpace();
    const start = i;
    if (text[i] === "{" || text[i] === "[") {
      const object = text[i] === "{";
      const parts = [];
      i++;
      skipSpace();
      while (text[i] !== (object ? "}" : "]")) {
        if (object) {
          const keyStart = i;
          skipString();
          const key = JSON.parse(text.slice(keyStart, i));
          skipSpace();
          i++; // the colon
          parts.push({ key, start: keyStart, value: value() });
        } else {
          parts.push(value());
        }
        skipSpace();
        if (text[i] === ",") i++;
        skipSpace();
      }
      i++;
      return object ? { start, end: i, members: parts } : { start, end: i, items: parts };
    }
    if (text[i] === '"') skipString();
    else while (i < text.length && !",]} \t\n\r".includes(text[i])) i++;
    return { start, end: i };
  };
  return value();
}

const partEnd = (part) => (part.value ?? part).end;

// `text` without the element `index` of the object or array `container` and the comma that
// separated it from its neighbour; the last one leaves the container empty ("{}", "[]").
export function withoutElement(text, container, index) {
  const parts = container.members ?? container.items;
  let from;
  let to;
  if (parts.length === 1) {
    from = container.start + 1;
    to = container.end - 1;
  } else if (index < parts.length - 1) {
    from = parts[index].start;
    to = parts[index + 1].start;
  } else {
    from = partEnd(parts[index - 1]);
    to = partEnd(parts[index]);
  }
  return text.slice(0, from) + text.slice(to);
}

// `text` with `piece` (an array's element, or an object's `"key": value`, as JSON text) added
// after the last element of `container`, on a line of its own when that element is on one, at
// its indent; `value` is that element's value, laid out to match.
function withAppended(text, container, key, value) {
  const parts = container.members ?? container.items;
  const last = parts.at(-1);
  let at = container.start + 1;
  let blank = "";
  if (last) {
    at = partEnd(last);
    let from = last.start;
    while (from > 0 && " \t\r\n".includes(text[from - 1])) from--;
    blank = text.slice(from, last.start) || " ";
  }
  const indent = blank.includes("\n") ? blank.slice(blank.lastIndexOf("\n") + 1) : null;
  const json = indent === null ? JSON.stringify(value) : JSON.stringify(value, null, 2).replaceAll("\n", `\n${indent}`);
  const piece = key === undefined ? json : `${JSON.stringify(key)}: ${json}`;
  return text.slice(0, at) + (last ? `,${blank}` : "") + piece + text.slice(at);
}

// The member named `key` of the object `object` (spans); more than one is refused, since readers
// take the last and an edit of the first would change nothing they see.
export function onlyMember(object, key) {
  const found = (object?.members ?? []).filter((m) => m.key === key);
  if (found.length > 1) throw new Error(`"${key}" is given more than once (readers use the last one); keep one`);
  return found[0];
}

const same = (text, span, value) => JSON.stringify(JSON.parse(text.slice(span.start, span.end))) === JSON.stringify(value);
const kind = (span) => (span.members ? "an object" : span.items ? "a list" : "a single value");

// The object text `text` with `item` in the list at `keys` (["skills", "load", "extraDirs"]),
// made with the objects it needs where it is missing, and left alone where it holds `item`
// already. Gives { text, created }: the key paths (["skills"], ["skills", "load"], …) of the
// objects and lists it made. Throws when a key on the way holds something else.
export const withListItem = (text, keys, item) => withValueAt(text, keys, item, true);

// The same for the member at `keys` with the value `value` (true, a text…): left alone where it
// holds that value, refused where it holds another, which is the user's.
export const withMember = (text, keys, value) => withValueAt(text, keys, value, false);

function withValueAt(text, keys, value, list) {
  let container = parseSpans(text);
  if (!container.members) throw new Error(`it holds ${kind(container)}, not an object`);
  const containers = list ? keys.length : keys.length - 1;
  for (let depth = 0; depth < keys.length; depth++) {
    const member = onlyMember(container, keys[depth]);
    const named = `"${keys.slice(0, depth + 1).join(".")}"`;
    if (!member) {
      let built = list ? [value] : value;
      for (let k = keys.length - 1; k > depth; k--) built = { [keys[k]]: built };
      const created = [];
      for (let n = depth + 1; n <= containers; n++) created.push(keys.slice(0, n));
      return { text: withAppended(text, container, keys[depth], built), created };
    }
    if (depth === containers) {
      if (same(text, member.value, value)) return { text, created: [] };
      throw new Error(`${named} is ${text.slice(member.value.start, member.value.end)}, which vx leaves as it is`);
    }
    const wanted = list && depth === keys.length - 1 ? "items" : "members";
    if (!member.value[wanted])
      throw new Error(`${named} is ${kind(member.value)}, not ${wanted === "items" ? "a list" : "an object"}`);
    container = member.value;
  }
  if (container.items.some((span) => same(text, span, value))) return { text, created: [] };
  return { text: withAppended(text, container, undefined, value), created: [] };
}

// The spans at `keys` in the document `doc`, from the first key's member down; shorter when a
// key is missing or holds no object on the way.
function membersAlong(doc, keys) {
  const found = [];
  let container = doc;
  for (const key of keys) {
    const member = container?.members ? onlyMember(container, key) : undefined;
    if (!member) break;
    found.push({ parent: container, member });
    container = member.value;
  }
  return found;
}

// The object text `text` without the elements equal to `item` of the list at `keys`, and
// without the objects and lists on its way that are left empty and that `isOurs` (given a key
// path) says vx made.
export const withoutListItem = (text, keys, item, isOurs) => withoutValueAt(text, keys, item, true, isOurs);

// The same for the member at `keys` when it holds `value`.
export const withoutMember = (text, keys, value, isOurs) => withoutValueAt(text, keys, value, false, isOurs);

function withoutValueAt(text, keys, value, list, isOurs) {
  for (;;) {
    const along = membersAlong(parseSpans(text), keys);
    if (along.length !== keys.length) break;
    const { parent, member } = along.at(-1);
    if (!list) {
      if (same(text, member.value, value)) text = withoutElement(text, parent, parent.members.indexOf(member));
      break;
    }
    const index = (member.value.items ?? []).findIndex((span) => same(text, span, value));
    if (index < 0) break;
    text = withoutElement(text, member.value, index);
  }
  for (let depth = list ? keys.length : keys.length - 1; depth > 0; depth--) {
    const along = membersAlong(parseSpans(text), keys.slice(0, depth));
    if (along.length !== depth) continue;
    const { parent, member } = along.at(-1);
    const parts = member.value.members ?? member.value.items;
    if (!parts || parts.length > 0 || !isOurs(keys.slice(0, depth))) break;
    text = withoutElement(text, parent, parent.members.indexOf(member));
  }
  return text;
}

// A file of vx's own making, laid out as people write it.
export const laidOut = (text) => `${JSON.stringify(JSON.parse(text), null, 2)}\n`;

// Writes `text` over the file `file` (through a link, to the file it names) by a rename, keeping
// the file's permission bits; a new file gets `mode`.
export function replaceFile(file, text, mode = 0o644) {
  let real = file;
  try {
    real = fs.realpathSync(file);
    mode = fs.statSync(real).mode & 0o7777;
  } catch (err) {
    if (err.code !== "ENOENT") throw err;
  }
  const temp = `${real}.vx-${process.pid}`;
  try {
    fs.writeFileSync(temp, text, { mode });
    fs.renameSync(temp, real);
  } catch (err) {
    fs.rmSync(temp, { force: true });
    throw err;
  }
}
