// The hook script's path in hook commands.
#include "selfmanage/hook_command.h"

#include <algorithm>

#include <fmt/format.h>

#include "text/format.h"
#include "text/strings.h"

namespace vx::selfmanage {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// What ends an unquoted word for sh: a blank, a line break or an operator.
bool endsWord(char c) {
  return isBlank(c) || c == '\n' || std::string_view(";&|<>()").find(c) != std::string_view::npos;
}

// What the form cannot carry, by what it is called in the error; empty when it carries `path`.
std::string_view uncarried(std::string_view path, HookShell shell) {
  // A line break would end the command for some readers of the settings file and split the line
  // for cmd, whichever quotes surround it.
  if (path.find_first_of("\r\n") != std::string_view::npos) return "a line break";
  if (shell == HookShell::Posix) return {};
  // Within double quotes bash still expands "$" and "`". A backslash would keep them literal for
  // bash, but cmd, the other reader of the line on Windows, would take it as part of the path: the
  // form exists to carry no backslash. Windows allows neither in a user's folder name by default.
  if (path.find('$') != std::string_view::npos) return "a \"$\"";
  if (path.find('`') != std::string_view::npos) return "a \"`\"";
  if (path.find('"') != std::string_view::npos) return "a '\"'";
  return {};
}

// `path` as the Windows form compares it: "/" for "\", ASCII letters in lower case, as the file
// system ignores their case.
std::string windowsComparable(std::string_view path) {
  std::string out = text::toLower(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

bool samePath(std::string_view a, std::string_view b, HookShell shell) {
  if (shell == HookShell::Posix) return a == b;
  return windowsComparable(a) == windowsComparable(b);
}

}  // namespace

Result<std::string> quotedHookScript(std::string_view path, HookShell shell) {
  if (std::string_view what = uncarried(path, shell); !what.empty()) {
    return fail(
        fmt::format("the hook script's path {} cannot be written safely in a hook command (it holds {})",
                    text::quote(path), what));
  }
  // Built a character at a time: g++ 12 takes a chain of string additions here for an overflow.
  const char quote = shell == HookShell::Posix ? '\'' : '"';
  std::string out(1, quote);
  for (char c : path) {
    if (shell == HookShell::Posix && c == '\'') {
      out += "'\\''";
    } else {
      out += shell == HookShell::Windows && c == '\\' ? '/' : c;
    }
  }
  out += quote;
  return out;
}

std::optional<std::string> programWord(std::string_view command) {
  size_t i = 0;
  while (i < command.size() && isBlank(command[i])) ++i;
  std::string word;
  bool any = false;
  for (; i < command.size() && !endsWord(command[i]); ++i) {
    any = true;
    const char c = command[i];
    if (c == '\'') {
      const size_t close = command.find('\'', i + 1);
      if (close == std::string_view::npos) return std::nullopt;
      word.append(command.substr(i + 1, close - i - 1));
      i = close;
    } else if (c == '"') {
      for (++i;; ++i) {
        if (i >= command.size()) return std::nullopt;
        const char d = command[i];
        if (d == '"') break;
        if (d == '$' || d == '`') return std::nullopt;
        if (d == '\\' && i + 1 < command.size() &&
            std::string_view("$`\"\\\n").find(command[i + 1]) != std::string_view::npos) {
          if (command[++i] != '\n') word += command[i];
          continue;
        }
        word += d;
      }
    } else if (c == '\\') {
      if (++i >= command.size()) return std::nullopt;
      if (command[i] != '\n') word += command[i];
    } else if (std::string_view("$`*?[{").find(c) != std::string_view::npos || (c == '~' && word.empty())) {
      return std::nullopt;  // known only when it runs
    } else {
      word += c;
    }
  }
  if (!any) return std::nullopt;
  return word;
}

bool runsHookScript(std::string_view command, std::string_view path, HookShell shell) {
  if (auto word = programWord(command); word && samePath(*word, path, shell)) return true;
  if (command.size() < path.size() || !samePath(command.substr(0, path.size()), path, shell)) return false;
  return command.size() == path.size() || isBlank(command[path.size()]);
}

}  // namespace vx::selfmanage
