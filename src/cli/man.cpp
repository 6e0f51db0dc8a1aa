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
// as typed; characters beyond ASCII become their \[uXXXX] glyphs; control characters other than
// the tab would only draw warnings, so they are dropped.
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

std::string section(std::string_view title) { return ".SH " + macroArg(title) + "\n"; }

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

std::string synopsis(const Command& root, const std::vector<const Command*>& commands) {
  std::string out = section("SYNOPSIS") + ".nf\n";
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

}  // namespace

std::string manPage(const Command& root, const ManPageInfo& info) {
  std::vector<const Command*> commands;
  collect(root, commands);

  std::string title = root.name();
  std::transform(title.begin(), title.end(), title.begin(),
                 [](unsigned char ch) { return std::toupper(ch); });
  std::string out = fmt::format(".TH {} {} {} {} {}\n", macroArg(title), info.section, macroArg(info.date),
                                macroArg(info.source), macroArg(info.manual));
  // Left-aligned and unhyphenated: names of flags and variables stay whole.
  out += ".ad l\n.nh\n";
  out += section("NAME") + escape(root.name()) + " \\- " + escape(root.shortHelp) + "\n";
  out += synopsis(root, commands);
  if (!info.description.empty()) out += section("DESCRIPTION") + paragraphs(info.description, ".PP");
  out += section("OPTIONS");
  for (const Flag* f : root.localFlags()) out += flagItem(root, *f);
  if (!commands.empty()) {
    out += section("COMMANDS");
    for (const Command* c : commands) out += commandEntry(*c);
  }
  for (const ManSection& s : info.sections) {
    out += section(s.title) + paragraphs(s.text, ".PP");
    for (const ManItem& i : s.items) out += item("\\fB" + escape(i.term) + "\\fR", i.text);
  }
  return out;
}

}  // namespace vx::cli
