// `search`: find contents or file names in the space.
#include "cmd/search.h"

#include <memory>

#include <fmt/format.h>

#include "cmd/session.h"
#include "cmd/tool_call.h"
#include "render/render.h"
#include "result/fields.h"
#include "text/format.h"

namespace vx::cmd {

namespace {

// Runs one search on the service and prints what it found, one item per line, on stdout.
// addSearchCommand binds the flags to shared options, and runSearch turns these into the payload,
// posts it and prints the answer's matches and per-file counts. Hints, warnings and the truncation
// note go to stderr, so stdout can be piped on. A failed request or result ends the process inside
// postTool, before anything is printed here.
struct SearchOptions {
  std::string glob, type, outputMode, rootDir;
  // These defaults are repeated where the flags are registered; change both together.
  int64_t max = 50, context = 0, offset = 0, timeout = 30;
};

// One found item: "file:line: text" for a line match, the path alone for a file-level item, a
// text as it came. Other kinds print nothing.
void printMatch(Writer& out, const nlohmann::json& match) {
  // A bare string is printed unchanged, without a file or line in front.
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

// The answer's own members decide what is printed, not opts.outputMode: matches and counts are
// both walked in every mode.
Status runSearch(const SearchOptions& opts, const ToolCall& call, const std::string& query) {
  nlohmann::json payload = toolPayload(call.context, {{"query", query},
                                                      {"root_dir", opts.rootDir},
                                                      {"search_type", opts.type},
                                                      {"timeout", opts.timeout},
                                                      {"max_results", opts.max},
                                                      {"context", opts.context},
                                                      {"output_mode", opts.outputMode},
                                                      {"offset", opts.offset}});
  // The glob is the one option left out when empty; the others are sent even at their defaults.
  if (!opts.glob.empty()) payload["file_glob"] = opts.glob;

  // The timeout is used twice: in the payload it limits the service, and here it tells the client
  // how long that may take, so that the request does not give up first. With 30, the client waits
  // somewhat more than 30 seconds.
  const nlohmann::json result =
      postTool(call, "tools/search/files", payload, std::chrono::seconds(opts.timeout));
  reportHintsAndWarning(call.io.err, result);

  for (const nlohmann::json& match : result::array(result, "matches")) printMatch(call.io.out, match);
  for (const auto& [path, count] : result::object(result, "counts").items()) {
    call.io.out.write(fmt::format("{}: {}\n", path, text::formatValue(count)));
  }
  // Takes the same offset and max that were sent, so the note fits the page that was asked for.
  render::Truncated(call.io.err, result, opts.offset, opts.max);
  return {};
}

}  // namespace

void addSearchCommand(cli::Command& root, Session& session) {
  cli::Command& searchCmd = root.addOwnedCommand(std::make_unique<cli::Command>());
  searchCmd.use = "search <query>";
  searchCmd.shortHelp = "Search files in the shared knowledge store";
  searchCmd.args = cli::exactArgs(1);
  // Shared with the run step because the flags write into it through raw pointers long after this
  // function has returned.
  auto opts = std::make_shared<SearchOptions>();
  searchCmd.run = [&session, opts](cli::Invocation& inv) {
    return runSearch(*opts, session.toolCall(inv.io), inv.args[0]);
  };
  cli::FlagSet& f = searchCmd.flags();
  f.addString("glob", &opts->glob, "", "File glob pattern (e.g. *.py)");
  f.addString("type", &opts->type, "content", "Search type: content or files")
      .completeWith({"content", "files"});
  f.addInt("max", &opts->max, 50, "Max results");
  f.addInt("context", &opts->context, 0, "Lines of context around matches");
  f.addString("output", &opts->outputMode, "content", "Output mode: content, files_only, or count")
      .completeWith({"content", "files_only", "count"});
  f.addInt("offset", &opts->offset, 0, "Pagination offset");
  f.addInt("timeout", &opts->timeout, 30, "Search timeout in seconds");
  f.addString("root", &opts->rootDir, ".", "Root directory to search within");
}

}  // namespace vx::cmd
