// Manual pages: the command tree written with the man macros.
#include "cli/man.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string_view>

#include <fmt/format.h>

#include "text/strings.h"
#include "text/utf8.h"

namespace vx::cli {

namespace {

// `s` as roff text. A backslash and a hyphen-minus become escapes, so options copy from the page
// as typed; characters beyond ASCII become their \[uXXXX] glyphs, so the page renders alike in
// every locale; control characters other than the tab would only draw warnings, so they are
// dropped.
std::string escape(std::string_view s) {
  std::string out;
  while (!s.empty()) {
    const text::DecodedRune r = text::decodeRune(s);
    s.remove_prefix(static_cast<size_t>(r.size));
    if (r.rune == '\\') {
      out += "\\e";
    } else if (r.rune == '-') {
      out += "\\-";
    } else if (r.rune >= 0x80) {
      out += fmt::format("\\[u{:04X}]", static_cast<uint32_t>(r.rune));
    } else if (r.rune >= 0x20 || r.rune == '\t') {
      out += static_cast<char>(r.rune);
    }
  }
  return out;
}

// One line of text; a line that would begin with a control character starts with "\&" instead.
std::string textLine(std::string_view line) {
  std::string escaped = escape(line);
  if (!escaped.empty() && (escaped[0] == '.' || escaped[0] == '\'')) escaped.insert(0, "\\&");
  return escaped + "\n";
}

// A macro argument in double quotes; a double quote inside becomes \(dq.
std::string macroArg(std::string_view s) {
  std::string arg = "\"";
  arg += text::replaceAll(escape(s), "\"", "\\(dq");
  return arg + "\"";
}

std::string trimRight(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return std::string(s);
}

// `text` as roff paragraphs: blank lines separate them, and every paragraph after the first
// begins with `paragraphMacro`. Runs of lines that begin with white space keep their layout in a
// no-fill block; other lines are filled.
std::string paragraphs(std::string_view text, std::string_view paragraphMacro) {
  std::string out;
  bool first = true, inParagraph = false, noFill = false;
  for (const std::string& raw : text::split(text, '\n')) {
    const std::string line = trimRight(raw);
    if (line.empty()) {
      if (noFill) out += ".fi\n";
      noFill = inParagraph = false;
      continue;
    }
    if (!inParagraph) {
      if (!first) out += std::string(paragraphMacro) + "\n";
      first = false;
      inParagraph = true;
    }
    const bool indented = line[0] == ' ' || line[0] == '\t';
    if (indented != noFill) out += indented ? ".nf\n" : ".fi\n";
    noFill = indented;
    out += textLine(indented ? line : text::trim(line));
  }
  if (noFill) out += ".fi\n";
  return out;
}

// A tagged paragraph whose term is already roff.
std::string item(std::string_view roffTerm, std::string_view text) {
  return ".TP\n" + std::string(roffTerm) + "\n" + paragraphs(text, ".IP");
}

std::string flagItem(const Command& command, const Flag& flag) {
  const FlagUsage usage = flagUsage(command, flag);
  std::string term;
  if (usage.shorthand) term += "\\fB\\-" + escape(std::string(1, usage.shorthand)) + "\\fR, ";
  term += "\\fB\\-\\-" + escape(usage.name) + "\\fR";
  if (!usage.valueName.empty()) term += " \\fI" + escape(usage.valueName) + "\\fR";
  return item(term, usage.help);
}

// A command the page documents: shown in help, and either runnable or a group of such commands.
bool documented(const Command& c) { return !c.hidden && (c.runnable() || c.hasAvailableSubCommands()); }

// Every documented command below `c`, depth first, subcommands by name as help lists them.
void collect(const Command& c, std::vector<const Command*>& out) {
  for (const Command* sub : c.sortedCommands()) {
    if (!documented(*sub)) continue;
    out.push_back(sub);
    collect(*sub, out);
  }
}

// "\fBvx read file\fR <path> [flags]": the command path in bold, then the rest of the usage line.
std::string synopsisLine(const Command& c) {
  const std::string path = c.commandPath();
  return "\\fB" + escape(path) + "\\fR" + escape(c.useLine().substr(path.size())) + "\n";
}

// The synopsis lines, kept as laid out.
std::string synopsis(const Command& root, const std::vector<const Command*>& commands) {
  std::string out = ".nf\n";
  if (root.runnable()) out += synopsisLine(root);
  if (root.hasAvailableSubCommands()) out += "\\fB" + escape(root.name()) + "\\fR [command]\n";
  for (const Command* c : commands) {
    if (c->runnable()) out += synopsisLine(*c);
  }
  return out + ".fi\n";
}

// A command's own flags, local and persistent, by name; inherited ones are the root's OPTIONS.
std::string ownFlagItems(const Command& c) {
  std::vector<const Flag*> flags;
  for (const auto& f : c.flags().all()) flags.push_back(f.get());
  for (const auto& f : c.persistentFlags().all()) flags.push_back(f.get());
  std::stable_sort(flags.begin(), flags.end(),
                   [](const Flag* a, const Flag* b) { return a->name < b->name; });
  std::string out;
  for (const Flag* f : flags) out += flagItem(c, *f);
  return out;
}

std::string commandEntry(const Command& c) {
  const std::string heading = c.runnable() ? c.useLine() : c.commandPath() + " [command]";
  return ".SS " + macroArg(heading) + "\n" + paragraphs(c.description(), ".PP") + ownFlagItems(c);
}

std::string options(const Command& root) {
  std::string out;
  for (const Flag* f : root.localFlags()) out += flagItem(root, *f);
  return out;
}

std::string commandEntries(const std::vector<const Command*>& commands) {
  std::string out;
  for (const Command* c : commands) out += commandEntry(*c);
  return out;
}

// The key of the marker "!!KEY!!" that `s` starts with; empty when it starts with none.
std::string_view markerKey(std::string_view s) {
  if (!s.starts_with("!!")) return {};
  size_t end = 2;
  while (end < s.size() && (std::isupper(static_cast<unsigned char>(s[end])) ||
                            std::isdigit(static_cast<unsigned char>(s[end])) || s[end] == '_')) {
    ++end;
  }
  if (end == 2 || s.substr(end, 2) != "!!") return {};
  return s.substr(2, end - 2);
}

}  // namespace

std::string manText(std::string_view s) { return escape(s); }

std::string manItems(const std::vector<ManItem>& items) {
  std::string out;
  for (const ManItem& i : items) out += item("\\fB" + escape(i.term) + "\\fR", i.text);
  return out;
}

Result<std::string> manPage(const Command& root, std::string_view page,
                            const std::map<std::string, std::string, std::less<>>& fills) {
  std::vector<const Command*> commands;
  collect(root, commands);
  std::map<std::string, std::string, std::less<>> all = {
      {"NAME", escape(root.name()) + " \\- " + escape(root.shortHelp) + "\n"},
      {"SYNOPSIS", synopsis(root, commands)},
      {"OPTIONS", options(root)},
      {"COMMANDS", commandEntries(commands)},
  };
  all.insert(fills.begin(), fills.end());

  std::string out;
  for (size_t at = 0; at < page.size();) {
    const std::string_view key = markerKey(page.substr(at));
    if (key.empty()) {
      out += page[at++];
      continue;
    }
    const auto fill = all.find(key);
    if (fill == all.end()) return fail(fmt::format("man page: nothing fills the marker !!{}!!", key));
    const bool lineStart = at == 0 || page[at - 1] == '\n';
    at += key.size() + 4;
    out += fill->second;
    if (lineStart && page.substr(at, 1) == "\n" && fill->second.ends_with('\n')) ++at;
  }
  return out;
}

}  // namespace vx::cli
