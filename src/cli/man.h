// Manual pages in roff (the man macros): a page written by hand, its markers filled from a
// command tree.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"

namespace vx::cli {

// A tagged paragraph: a term shown in bold and the text that explains it.
struct ManItem {
  std::string term;
  std::string text;
};

// `s` as roff text, for a text line or a macro's quoted argument that holds no double quote: a
// backslash and a hyphen-minus become escapes, characters beyond ASCII \[uXXXX] glyphs, and
// control characters other than the tab are dropped.
std::string manText(std::string_view s);

// `items` as tagged paragraphs: each term in bold, then its text (blank lines separate
// paragraphs; lines that begin with white space are kept as laid out).
std::string manItems(const std::vector<ManItem>& items);

// The manual page `page`, roff in which each marker "!!KEY!!" (KEY in capitals, digits and
// underscores) is replaced: NAME by the root's name and short help, SYNOPSIS by the usage line of
// every command that runs, OPTIONS by the root's flags, COMMANDS by each command's help and its
// own flags, and any other KEY by its roff in `fills`. A marker alone on its line takes the line's
// break with it, since what replaces it ends in one. Hidden commands are left out, as help leaves
// them out. Fails naming the first marker that nothing fills.
Result<std::string> manPage(const Command& root, std::string_view page,
                            const std::map<std::string, std::string, std::less<>>& fills);

}  // namespace vx::cli
