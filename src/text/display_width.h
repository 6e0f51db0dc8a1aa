// Terminal display width of text, by extended grapheme clusters and East Asian width, and the
// code point counting behind %-40s style padding.
#pragma once

#include <string>
#include <string_view>

namespace vx::text {

// What the console that shows our output says about East Asian text.
struct ConsoleFacts {
  unsigned codePage = 0;         // the output code page; 0 where there is none (POSIX)
  bool windowsTerminal = false;  // WT_SESSION is set: Windows Terminal draws the text
};

// The facts of the console we run in, read when asked: on Windows the output code page and
// WT_SESSION; elsewhere none.
ConsoleFacts currentConsole();

// True when East Asian Ambiguous characters take two columns on that console: an output code page
// of 932, 936, 949, 950 or 51932 outside Windows Terminal, which draws them narrow.
bool isEastAsianConsole(const ConsoleFacts& console);

// Columns `s` occupies. ASCII counts its printable characters (codes 32 to 126); other text counts
// each grapheme cluster by its first non-zero-width code point: 2 for Wide/Fullwidth, 0 for
// controls and zero-width code points, else 1. East Asian Ambiguous counts 2 with
// `ambiguousWide`, else 1; an invalid byte counts as U+FFFD.
int displayWidth(std::string_view s, bool ambiguousWide);
// The same on the console we run in, whose facts are read once per process.
int displayWidth(std::string_view s);

// Number of Unicode code points (for %-40s style padding, which counts characters); each invalid
// byte counts as one.
int codePointCount(std::string_view s);
// `s` followed by spaces up to `width` code points (never cut).
std::string padRight(std::string_view s, int width);

}  // namespace vx::text
