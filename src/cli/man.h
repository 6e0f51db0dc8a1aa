// Manual pages in roff (the man macros) generated from a command tree.
#pragma once

#include <string>
#include <vector>

#include "cli/command.h"

namespace vx::cli {

// A tagged paragraph: a term shown in bold and the text that explains it.
struct ManItem {
  std::string term;
  std::string text;
};

// A section the caller writes: its text (blank lines separate paragraphs; lines that begin with
// white space are kept as laid out), then its items.
struct ManSection {
  std::string title;  // "ENVIRONMENT", "EXIT STATUS", ...
  std::string text;
  std::vector<ManItem> items;
};

// What the tree does not know: the page's header fields, its description and the sections that
// follow the commands.
struct ManPageInfo {
  int section = 1;
  std::string date;    // the footer's date, e.g. "2025-06-01"
  std::string source;  // the footer's source, e.g. "vx 1.2.0"
  std::string manual;  // the header's manual title, e.g. "User Commands"
  std::string description;
  std::vector<ManSection> sections;
};

// The manual page of the tree under `root`: NAME (the root's name and short help), SYNOPSIS (the
// usage line of every command that runs), DESCRIPTION, OPTIONS (the root's flags), COMMANDS (each
// command's help and its own flags), then `info.sections` in order. Hidden commands are left out,
// as help leaves them out. Text is escaped for roff, and characters beyond ASCII are written as
// \[uXXXX], so the page renders alike in every locale.
std::string manPage(const Command& root, const ManPageInfo& info);

}  // namespace vx::cli
