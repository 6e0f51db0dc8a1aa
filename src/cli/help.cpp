// Help and usage texts generated from the command tree.
#include "cli/command.h"

#include <algorithm>

#include <fmt/format.h>

#include "text/format.h"

namespace vx::cli {

namespace {

std::string trimRight(std::string s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  return s;
}

std::string padRight(const std::string& s, size_t width) {
  return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

// Below this width the names in "Available Commands:" are padded anyway, so short names
// still line up with the usual help layout.
constexpr size_t kMinNamePadding = 11;

// A command that only carries text: not runnable, not hidden, and nothing but such commands below it.
bool isHelpTopic(const Command& c) {
  if (c.runnable() || c.hidden) return false;
  return std::all_of(c.commands().begin(), c.commands().end(),
                     [](const Command* sub) { return isHelpTopic(*sub); });
}

std::string kindName(FlagKind kind) {
  switch (kind) {
    case FlagKind::String:
      return "string";
    case FlagKind::Int:
      return "int";
    case FlagKind::Double:
      return "float";
    case FlagKind::Bool:
      return "";
  }
  return "";
}

bool defaultIsZero(const Flag& f) {
  switch (f.kind) {
    case FlagKind::String:
      return f.defaultText.empty();
    case FlagKind::Bool:
      return f.defaultText == "false";
    case FlagKind::Int:
    case FlagKind::Double:
      return f.defaultText == "0";
  }
  return true;
}

// One aligned line per flag: "  -y, --yes            help" or "      --offset int   help (default 1)".
std::string flagUsages(const Command& command, const std::vector<const Flag*>& flags) {
  struct Line {
    std::string head;
    std::string help;
  };
  std::vector<Line> lines;
  size_t width = 0;
  for (const Flag* f : flags) {
    FlagUsage usage = flagUsage(command, *f);
    Line line;
    line.head = usage.shorthand ? fmt::format("  -{}, --{}", usage.shorthand, usage.name)
                                : fmt::format("      --{}", usage.name);
    if (!usage.valueName.empty()) line.head += " " + usage.valueName;
    line.help = std::move(usage.help);
    width = std::max(width, line.head.size());
    lines.push_back(std::move(line));
  }
  std::string out;
  for (const Line& line : lines) {
    // Continuation lines of a multi-line help start under the first line's text.
    std::string help = line.help;
    for (size_t at = 0; (at = help.find('\n', at)) != std::string::npos; at += width + 4) {
      help.insert(at + 1, std::string(width + 3, ' '));
    }
    out += padRight(line.head, width) + "   " + help + "\n";
  }
  return out;
}

}  // namespace

FlagUsage flagUsage(const Command& command, const Flag& flag) {
  FlagUsage usage{flag.shorthand, flag.name, kindName(flag.kind), command.flagHelp(flag)};
  // A name in back quotes inside the help names the value ("--file `path`").
  if (size_t open = usage.help.find('`'); open != std::string::npos) {
    if (size_t close = usage.help.find('`', open + 1); close != std::string::npos) {
      usage.valueName = usage.help.substr(open + 1, close - open - 1);
      usage.help = usage.help.substr(0, open) + usage.valueName + usage.help.substr(close + 1);
    }
  }
  if (!defaultIsZero(flag)) {
    usage.help += flag.kind == FlagKind::String ? fmt::format(" (default {})", text::quote(flag.defaultText))
                                                : fmt::format(" (default {})", flag.defaultText);
  }
  return usage;
}

std::string Command::usageText() const {
  const bool subcommands = hasAvailableSubCommands();
  std::string s = "Usage:";
  if (runnable()) s += "\n  " + useLine();
  if (subcommands) s += "\n  " + commandPath() + " [command]";
  if (subcommands) {
    // Only the listed commands set the column's width: a hidden one leaves help as it was.
    std::vector<const Command*> listed;
    for (const Command* c : sortedCommands()) {
      if (c->isAvailable() || c->isHelpCommand_) listed.push_back(c);
    }
    size_t width = kMinNamePadding;
    for (const Command* c : listed) width = std::max(width, c->name().size());
    s += "\n\nAvailable Commands:";
    for (const Command* c : listed) s += "\n  " + padRight(c->name(), width) + " " + c->shortHelp;
  }
  if (std::vector<const Flag*> local = localFlags(); !local.empty()) {
    s += "\n\nFlags:\n" + trimRight(flagUsages(*this, local));
  }
  if (std::vector<const Flag*> inherited = inheritedFlags(); !inherited.empty()) {
    s += "\n\nGlobal Flags:\n" + trimRight(flagUsages(*this, inherited));
  }
  std::vector<const Command*> topics;
  for (const Command* c : sortedCommands()) {
    if (isHelpTopic(*c)) topics.push_back(c);
  }
  if (!topics.empty()) {
    size_t width = kMinNamePadding;
    for (const Command* c : topics) width = std::max(width, c->commandPath().size());
    s += "\n\nAdditional help topics:";
    for (const Command* c : topics) s += "\n  " + padRight(c->commandPath(), width) + " " + c->shortHelp;
  }
  if (subcommands)
    s += "\n\nUse \"" + commandPath() + " [command] --help\" for more information about a command.";
  return s + "\n";
}

std::string Command::description() const {
  std::string text = dynamicLongHelp_ ? dynamicLongHelp_(*this) : longHelp;
  return trimRight(text.empty() ? shortHelp : text);
}

std::string Command::helpText() const {
  std::string s;
  if (std::string text = description(); !text.empty()) s += text + "\n\n";
  if (runnable() || !children_.empty()) s += usageText();
  return s;
}

}  // namespace vx::cli
