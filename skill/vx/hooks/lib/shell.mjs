// Reads a shell command line the way sh and bash split it, far enough to tell which programs it
// runs and with which words. Nothing is expanded: a word keeps its expansions ($x, $(…), `…`, ~,
// globs) as written and says that it has them, because their values exist only when it runs.
// Commands inside $(…), `…` and <(…) are commands of the line as well.

/**
 * A word after quote removal.
 * @typedef {object} Word
 * @property {string} text     the characters, expansions left as written
 * @property {boolean} expands part of it is known only when the command runs
 * @property {boolean} splits  an unquoted expansion: it may become no word or several
 * @property {number} plain    how many leading characters were neither quoted nor expanded
 */

/**
 * One simple command: its leading NAME=value assignments and its words.
 * @typedef {{assigns: {name: string, value: Word}[], words: Word[]}} SimpleCommand
 */

/**
 * The simple commands of `script`, nested ones (from substitutions) before the command holding
 * them. Never throws on malformed input: an unclosed quote runs to the end of the text.
 * @param {string} script
 * @returns {SimpleCommand[]}
 */
export function simpleCommands(script) {
  const found = [];
  new Parser(script, found).parseList(false);
  return found;
}

const METACHARS = new Set([" ", "\t", "\n", ";", "&", "|", "<", ">", "(", ")"]);
const ASSIGNMENT = /^[A-Za-z_][A-Za-z0-9_]*\+?=/;
const ANSI_C_ESCAPES = {
  n: "\n", t: "\t", r: "\r", a: "\x07", b: "\b", e: "\x1b", E: "\x1b", f: "\f", v: "\v",
};

class Parser {
  constructor(src, found) {
    this.src = src;
    this.i = 0;
    this.found = found;
    this.heredocs = [];
  }

  // Commands up to the end of the text or, inside $( ), up to its closing parenthesis.
  parseList(inSubstitution) {
    const src = this.src;
    let cmd = { assigns: [], words: [] };
    let depth = 0;
    const finish = () => {
      if (cmd.words.length || cmd.assigns.length) this.found.push(cmd);
      cmd = { assigns: [], words: [] };
    };
    while (this.i < src.length) {
      const c = src[this.i];
      if (c === " " || c === "\t") {
        this.i++;
      } else if (c === "\\" && src[this.i + 1] === "\n") {
        this.i += 2;
      } else if (c === "\n") {
        finish();
        this.i++;
        this.skipHeredocBodies();
      } else if (c === "#") {
        while (this.i < src.length && src[this.i] !== "\n") this.i++;
      } else if (this.atRedirection()) {
        this.readRedirection(cmd);
      } else if (c === ";" || c === "&" || c === "|") {
        finish();
        this.i++;
      } else if (c === "(") {
        finish();
        depth++;
        this.i++;
      } else if (c === ")") {
        finish();
        this.i++;
        if (depth === 0 && inSubstitution) return;
        depth = Math.max(0, depth - 1);
      } else {
        const word = this.readWord();
        const name = cmd.words.length ? null : ASSIGNMENT.exec(word.text);
        if (name && name[0].length <= word.plain) {
          const value = { ...word, text: word.text.slice(name[0].length), splits: false, plain: 0 };
          cmd.assigns.push({ name: name[0].replace(/\+?=$/, ""), value });
        } else {
          cmd.words.push(word);
        }
      }
    }
    finish();
  }

  atRedirection() {
    const src = this.src;
    let j = this.i;
    while (src[j] >= "0" && src[j] <= "9") j++;
    return src[j] === "<" || src[j] === ">" || (j === this.i && src[j] === "&" && src[j + 1] === ">");
  }

  // A redirection and its target, which is not an argument; << also schedules a here-document.
  readRedirection(cmd) {
    const src = this.src;
    while (src[this.i] >= "0" && src[this.i] <= "9") this.i++;
    const op = /^(<<<|<<-|<<|<>|<&|<\(|>>|>&|>\||>\(|&>>|&>|<|>)/.exec(src.slice(this.i, this.i + 3))[0];
    this.i += op.length;
    if (op.endsWith("(")) {
      const start = this.i - 2;
      this.parseList(true);
      cmd.words.push({ text: src.slice(start, this.i), expands: true, splits: false, plain: 0 });
      return;
    }
    while (src[this.i] === " " || src[this.i] === "\t") this.i++;
    if (this.i >= src.length || METACHARS.has(src[this.i])) return;
    const target = this.readWord();
    if (op === "<<" || op === "<<-") this.heredocs.push({ delimiter: target.text, stripTabs: op === "<<-" });
  }

  skipHeredocBodies() {
    for (const { delimiter, stripTabs } of this.heredocs) {
      while (this.i < this.src.length) {
        let end = this.src.indexOf("\n", this.i);
        if (end < 0) end = this.src.length;
        const line = this.src.slice(this.i, end);
        this.i = end + 1;
        if ((stripTabs ? line.replace(/^\t+/, "") : line) === delimiter) break;
      }
    }
    this.heredocs = [];
  }

  /** @returns {Word} */
  readWord() {
    const src = this.src;
    const word = { text: "", expands: false, splits: false, plain: -1 };
    const quoted = () => {
      if (word.plain < 0) word.plain = word.text.length;
    };
    if (src[this.i] === "~") word.expands = true;
    while (this.i < src.length && !METACHARS.has(src[this.i])) {
      const c = src[this.i];
      const next = src[this.i + 1];
      if (c === "\\") {
        quoted();
        if (next !== "\n") word.text += next ?? "";
        this.i += 2;
      } else if (c === "'") {
        quoted();
        let end = src.indexOf("'", this.i + 1);
        if (end < 0) end = src.length;
        word.text += src.slice(this.i + 1, end);
        this.i = end + 1;
      } else if (c === '"' || (c === "$" && next === '"')) {
        quoted();
        this.i += c === "$" ? 2 : 1;
        this.readDoubleQuoted(word);
      } else if (c === "$" && next === "'") {
        quoted();
        this.i += 2;
        word.text += this.readAnsiC();
      } else if (c === "$" || c === "`") {
        const expansion = c === "$" ? this.readDollar() : this.readBackquoted();
        if (expansion !== "$") {
          quoted();
          word.expands = word.splits = true;
        }
        word.text += expansion;
      } else {
        // Globs and brace lists become any number of words.
        if ("*?[{".includes(c)) word.expands = word.splits = true;
        word.text += c;
        this.i++;
      }
    }
    if (word.plain < 0) word.plain = word.text.length;
    return word;
  }

  readDoubleQuoted(word) {
    const src = this.src;
    while (this.i < src.length && src[this.i] !== '"') {
      const c = src[this.i];
      const next = src[this.i + 1];
      if (c === "\\" && next !== undefined && '$`"\\\n'.includes(next)) {
        if (next !== "\n") word.text += next;
        this.i += 2;
      } else if (c === "$" || c === "`") {
        const expansion = c === "$" ? this.readDollar() : this.readBackquoted();
        if (expansion !== "$") word.expands = true;
        word.text += expansion;
      } else {
        word.text += c;
        this.i++;
      }
    }
    this.i++;
  }

  // The body of $'…', escapes decoded.
  readAnsiC() {
    const src = this.src;
    let text = "";
    while (this.i < src.length && src[this.i] !== "'") {
      if (src[this.i] !== "\\") {
        text += src[this.i++];
        continue;
      }
      const rest = src.slice(this.i + 1, this.i + 10);
      const number = /^([0-7]{1,3}|x[0-9A-Fa-f]{1,2}|u[0-9A-Fa-f]{1,4}|U[0-9A-Fa-f]{1,8})/.exec(rest);
      if (number) {
        const digits = number[0];
        const code = /[0-7]/.test(digits[0]) ? parseInt(digits, 8) : parseInt(digits.slice(1), 16);
        text += String.fromCodePoint(Math.min(code, 0x10ffff));
        this.i += 1 + digits.length;
        continue;
      }
      const e = rest[0] ?? "";
      // \\, \', \" and \? stand for themselves; an unknown escape keeps its backslash.
      text += ANSI_C_ESCAPES[e] ?? (e && "\\'\"?".includes(e) ? e : `\\${e}`);
      this.i += 2;
    }
    this.i++;
    return text;
  }

  // One expansion starting at "$", as written; a lone "$" is just that character.
  readDollar() {
    const src = this.src;
    const start = this.i;
    const next = src[this.i + 1] ?? "";
    if (next === "(") {
      this.i += 2;
      this.parseList(true);
    } else if (next === "{") {
      this.i = closingBrace(src, this.i + 2);
    } else if (/[A-Za-z_]/.test(next)) {
      this.i++;
      while (/[A-Za-z0-9_]/.test(src[this.i] ?? "")) this.i++;
    } else if (/[0-9@*#?$!-]/.test(next)) {
      this.i += 2;
    } else {
      this.i++;
    }
    return src.slice(start, this.i);
  }

  // `…` as written; the commands inside are read as a script of their own.
  readBackquoted() {
    const src = this.src;
    const start = this.i;
    let end = this.i + 1;
    while (end < src.length && src[end] !== "`") end += src[end] === "\\" ? 2 : 1;
    const inner = src.slice(start + 1, Math.min(end, src.length)).replace(/\\([\\`$])/g, "$1");
    new Parser(inner, this.found).parseList(false);
    this.i = end + 1;
    return src.slice(start, Math.min(this.i, src.length));
  }
}

// The index after the "}" that closes a ${ opened just before `from`.
function closingBrace(src, from) {
  let depth = 1;
  let i = from;
  while (i < src.length && depth > 0) {
    const c = src[i];
    if (c === "\\") {
      i += 2;
      continue;
    }
    if (c === "'" || c === '"') {
      const end = src.indexOf(c, i + 1);
      i = end < 0 ? src.length : end + 1;
      continue;
    }
    if (c === "{") depth++;
    if (c === "}") depth--;
    i++;
  }
  return i;
}
