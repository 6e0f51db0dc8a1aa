// The command-line parser over the sample tree of the parser's tests: any argument list is
// parsed, run or refused without a fault, and parsing the same list again gives the same
// output, so every parse starts from the defaults.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command.h"
#include "sample_tree.h"
#include "text/strings.h"

namespace {

// The sample tree and a persistent flag with a short form and a named value, which it has not.
struct FuzzTree : vx::test::SampleTree {
  std::string space;
  FuzzTree() { root.persistentFlags().addString("space", &space, "", "Space `name`", 's'); }
};

struct Run {
  bool ok;
  std::string out, err, state;
  bool operator==(const Run&) const = default;
};

// The steps that ran, what the last one received and every bound value, so a flag left over
// from an earlier parse shows.
std::string stateOf(const FuzzTree& t) {
  std::string line;
  for (const std::string& event : t.events) line += event + ",";
  for (const std::string& arg : t.args) line += " [" + arg + "]";
  line += " json=" + std::to_string(t.json) + " all=" + std::to_string(t.all) +
          " yes=" + std::to_string(t.yes) + " dry=" + std::to_string(t.dryRun) + " task=" + t.taskID +
          " url=" + t.baseURL + " login=" + t.loginBaseURL + " mode=" + t.mode + " workdir=" + t.workdir +
          " kind=" + t.kind + " where=" + t.where + " pages=" + t.pages +
          " offset=" + std::to_string(t.offset) + " limit=" + std::to_string(t.limit) +
          " mtime=" + std::to_string(t.mtime) + " mtimeChanged=" + std::to_string(t.mtimeChanged) +
          " space=" + t.space;
  return line;
}

Run execute(FuzzTree& tree, const std::vector<std::string>& args) {
  tree.events.clear();
  tree.args.clear();
  vx::StringWriter out, err;
  std::istringstream in;
  vx::Streams io{out, err, in};
  bool ok = static_cast<bool>(vx::cli::execute(tree.root, args, io));
  return {ok, out.text(), err.text(), stateOf(tree)};
}

}  // namespace

// The input holds one argument per line.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzTree tree;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args;
  if (!input.empty()) args = vx::text::split(input, '\n');
  if (execute(tree, args) != execute(tree, args)) std::abort();
  return 0;
}
