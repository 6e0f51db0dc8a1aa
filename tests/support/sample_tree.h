// A command tree shaped like a real client, shared by the parser's, completion's and manual
// page's tests and the command-line fuzz target.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/command.h"

namespace vx::test {

// A root with persistent flags and its own pre-run; groups; leaves with argument rules and every
// kind of flag, including values that complete to files or to fixed words and a long help that
// roff must escape; a command with its own persistent pre-run and one with a local flag
// shadowing a global one; commands whose arguments complete to files or to fixed words; a
// command whose step fails; a hidden command and the built-in commands. Every step records
// itself, so a test sees which ran and what it was given.
struct SampleTree {
  cli::Command root, read, readFile, readRaw, write, writeFile, upload, del, forget, login, logout, list,
      failing, secret;

  // The bound flag values.
  bool json = false, all = false, yes = false, dryRun = false;
  std::string taskID, baseURL, loginBaseURL, mode, workdir, kind, where, pages;
  int64_t offset = 0, limit = 0;
  double mtime = 0;

  std::vector<std::string> events;  // steps in the order they ran
  std::vector<std::string> args;    // the positional arguments the last recording step saw
  bool mtimeChanged = false;        // whether read file's pre-run saw --mtime given

  // The tree with `name` as the root's name.
  explicit SampleTree(const std::string& name = "vxt");

  // A step that records `name` and the arguments it is given.
  cli::Step record(std::string name);
};

}  // namespace vx::test
