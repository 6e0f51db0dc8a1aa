// `search`: find contents or file names in the space.
#include <fmt/format.h>

#include "base/exit.h"
#include "cmd/root.h"
#include "render/render.h"
#include "result/fields.h"
#include "text/format.h"

namespace vx::cmd {

namespace {

cli::Command searchCmd;

std::string searchGlob, searchType, searchOutputMode, searchRootDir;
int64_t searchMax = 50, searchContext = 0, searchOffset = 0, searchTimeout = 30;

// One found item: "file:line: text" for a line match, the path alone for a file-level item, a
// text as it came. Other kinds print nothing.
void printMatch(Writer& out, const nlohmann::json& match) {
  if (result::is(match, result::Kind::Text)) {
    out.write(fmt::format("{}\n", result::asText(match)));
  } else if (result::is(match, result::Kind::Object)) {
    const std::string file = result::text(match, "file");
    // Compared before truncation, so a line of 0.5 still counts as a line match (printed as 0).
    const double line = result::number(match, "line");
    if (line > 0) {
      out.write(fmt::format("{}:{}: {}\n", file, result::truncToInt64(line), result::text(match, "content")));
    } else {
      out.write(file + "\n");
    }
  }
}

Status runSearch(cli::Invocation& inv) {
  nlohmann::json payload = {
      {"query", inv.args[0]},      {"space_root", spaceRoot},   {"task_id", taskID},
      {"root_dir", searchRootDir}, {"search_type", searchType}, {"timeout", searchTimeout},
      {"max_results", searchMax},  {"context", searchContext},  {"output_mode", searchOutputMode},
      {"offset", searchOffset}};
  if (!searchGlob.empty()) payload["file_glob"] = searchGlob;

  const nlohmann::json result =
      postTool(inv.io, "tools/search/files", payload, std::chrono::seconds(searchTimeout));
  render::Hints(inv.io.err, result);
  render::Warning(inv.io.err, result);

  for (const nlohmann::json& match : result::array(result, "matches")) printMatch(inv.io.out, match);
  for (const auto& [path, count] : result::object(result, "counts").items()) {
    inv.io.out.write(fmt::format("{}: {}\n", path, text::formatValue(count)));
  }
  render::Truncated(inv.io.err, result, searchOffset, searchMax);
  return {};
}

}  // namespace

void addSearchCommand(cli::Command& root) {
  searchCmd.use = "search <query>";
  searchCmd.shortHelp = "Search files in the shared knowledge store";
  searchCmd.args = cli::exactArgs(1);
  searchCmd.run = runSearch;
  cli::FlagSet& f = searchCmd.flags();
  f.addString("glob", &searchGlob, "", "File glob pattern (e.g. *.py)");
  f.addString("type", &searchType, "content", "Search type: content or files");
  f.addInt("max", &searchMax, 50, "Max results");
  f.addInt("context", &searchContext, 0, "Lines of context around matches");
  f.addString("output", &searchOutputMode, "content", "Output mode: content, files_only, or count");
  f.addInt("offset", &searchOffset, 0, "Pagination offset");
  f.addInt("timeout", &searchTimeout, 30, "Search timeout in seconds");
  f.addString("root", &searchRootDir, ".", "Root directory to search within");
  root.addCommand(searchCmd);
}

}  // namespace vx::cmd
