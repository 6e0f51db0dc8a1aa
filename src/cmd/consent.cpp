// The consent rule of the writing commands: scratch paths, the confirmation hint, and what each
// held-back command needs --yes for.
#include "cmd/consent.h"

#include <algorithm>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/exit.h"
#include "cli/strconv.h"
#include "text/format.h"
#include "text/slash_path.h"
#include "text/strings.h"

namespace vx::cmd {

bool isScratchPath(const std::string& p) {
  std::string_view rest = p;
  // Drops one leading slash, so "/.vx_tmp/a" and ".vx_tmp/a" are judged alike.
  if (text::startsWith(rest, "/")) rest.remove_prefix(1);
  const std::string cleaned = text::cleanSlashPath(rest);
  // The whole first element must match: ".vx_tmpx/a" and "a/.vx_tmp" are not scratch paths.
  return text::split(cleaned, '/').front() == ".vx_tmp";
}

namespace {

// The patch lines that name a file the patch changes.
constexpr std::string_view kOperations[] = {
    "*** Update File:", "*** Add File:", "*** Delete File:", "*** Move to:"};

}  // namespace

std::vector<std::string> patchedFiles(std::string_view patch) {
  std::vector<std::string> files;
  for (const std::string& line : text::split(patch, '\n')) {
    const std::string trimmed = text::trim(line);
    for (std::string_view operation : kOperations) {
      // No operation is a prefix of another, so a line adds at most one file: "*** Move to: b.txt"
      // adds "b.txt". A file named twice is listed twice.
      if (text::startsWith(trimmed, operation)) files.push_back(text::trim(trimmed.substr(operation.size())));
    }
  }
  return files;
}

void confirmPersistHint(Streams& io, const std::string& action, const std::string& relPath,
                        const std::string& spaceRoot) {
  io.err.write(fmt::format("hint: This will {} {} on {} and make it visible on the web.\n", action,
                           text::quote(relPath), spaceRoot));
  io.err.write("Confirm with the user (explicit yes/no), then re-run with --yes.\n");
  exitProcess(ExitStatus::Failed);
}

namespace {

Maybe maybe(bool fact) { return fact ? Maybe::Yes : Maybe::No; }

// Yes when both are, No when either is; otherwise Unknown.
Maybe both(Maybe a, Maybe b) {
  // No is tested first, so it beats Unknown: No with Unknown is No, while Yes with Unknown stays
  // Unknown.
  if (a == Maybe::No || b == Maybe::No) return Maybe::No;
  return a == Maybe::Yes && b == Maybe::Yes ? Maybe::Yes : Maybe::Unknown;
}

// Unknown stays Unknown; negating it to Yes or No would claim a certainty the line does not give.
Maybe negate(Maybe a) { return a == Maybe::Unknown ? a : maybe(a == Maybe::No); }

}  // namespace

// `command` is held by reference, so it must outlive the line; flag values are read through it at
// each query, not copied here.
ConsentLine::ConsentLine(const cli::Command& command, std::vector<LineWord> args, bool argCountKnown)
    : command_(command), args_(std::move(args)), argCountKnown_(argCountKnown) {}

void ConsentLine::setValue(std::string name, LineWord value) {
  // Appends without replacing an earlier value of the same name; setting searches from the back.
  values_.emplace_back(std::move(name), std::move(value));
}

const LineWord* ConsentLine::setting(std::string_view name) const {
  // The latest setting wins, as the last of repeated flags does.
  const auto set =
      std::find_if(values_.rbegin(), values_.rend(), [&](const auto& v) { return v.first == name; });
  // The pointer leads into `values_`, so it holds only until the next setValue.
  return set == values_.rend() ? nullptr : &set->second;
}

LineWord ConsentLine::value(std::string_view name) const {
  if (const LineWord* set = setting(name)) return *set;
  const cli::Flag* flag = command_.lookupFlag(name);
  // A flag the command lacks, or one that is not a text flag, reads as an empty known word.
  if (!flag || !flag->stringTarget) return {};
  return {*flag->stringTarget};
}

Maybe ConsentLine::on(std::string_view name) const {
  if (const LineWord* set = setting(name))
    return set->known ? maybe(cli::parseBool(set->text).value_or(false)) : Maybe::Unknown;
  const cli::Flag* flag = command_.lookupFlag(name);
  // A flag the command does not define is No, so a rule may ask for it without checking first.
  return maybe(flag && flag->boolTarget && *flag->boolTarget);
}

ConsentLine parsedLine(const cli::Invocation& inv) {
  std::vector<LineWord> args;
  // `known` defaults to true, which fits a run step: its arguments are already final.
  for (const std::string& a : inv.args) args.push_back({a});
  return ConsentLine(inv.command, std::move(args));
}

LineWord ConsentLine::arg(size_t i) const { return i < args_.size() ? args_[i] : LineWord{}; }

void HeldBackRules::add(const cli::Command& command, HeldBackRule rule) {
  rules_.emplace_back(&command, rule);
}

HeldBackRule HeldBackRules::ruleFor(const cli::Command& command) const {
  const auto found =
      std::find_if(rules_.begin(), rules_.end(), [&](const auto& entry) { return entry.first == &command; });
  return found == rules_.end() ? nullptr : found->second;
}

Maybe sendsHeldBack(const HeldBack& heldBack, const ConsentLine& line) {
  return both(heldBack.applies, both(line.on("yes"), negate(line.on("help"))));
}

std::string quoteForQuestion(const std::string& text) {
  // -1 keeps the output on one line and `false` leaves non-ASCII letters readable. The `replace`
  // handler matters because the default one throws on invalid UTF-8.
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {

// Each word quoted as quoteForQuestion does, separated by ", ".
std::string quoteAllForQuestion(const std::vector<LineWord>& words) {
  std::vector<std::string> quoted;
  for (const LineWord& w : words) quoted.push_back(quoteForQuestion(w.text));
  return text::join(quoted, ", ");
}

// Whether `path` leaves the scratch area; a path known only at run time may.
Maybe webVisible(const LineWord& path) {
  return path.known ? maybe(!isScratchPath(path.text)) : Maybe::Unknown;
}

}  // namespace

HeldBack writeFileHeldBack(const ConsentLine& line) {
  const LineWord path = line.arg(0);
  HeldBack result;
  result.applies = both(negate(line.on("temporary")), webVisible(path));
  if (result.applies == Maybe::No) return result;
  result.visible.push_back(path.text);
  result.change = fmt::format("write {}, visible on the web,", quoteForQuestion(path.text));
  return result;
}

HeldBack writePatchHeldBack(const ConsentLine& line) {
  const LineWord path = line.arg(0);
  HeldBack result;
  result.applies = webVisible(path);
  if (result.applies != Maybe::No) result.visible.push_back(path.text);
  const LineWord patch = line.value("patch");
  // "-" names standard input: only the run step has read it.
  const bool unseen = !patch.known || patch.text == "-";
  if (unseen) {
    result.applies = result.applies == Maybe::Yes ? Maybe::Yes : Maybe::Unknown;
  } else {
    for (const std::string& file : patchedFiles(patch.text)) {
      if (isScratchPath(file)) continue;
      result.visible.push_back(file);
      result.applies = Maybe::Yes;
    }
  }
  if (result.applies == Maybe::No) return result;
  std::vector<std::string> quoted;
  for (const std::string& file : result.visible) quoted.push_back(quoteForQuestion(file));
  const std::string files = text::join(quoted, ", ");
  result.change = unseen ? fmt::format(
                               "modify {}whatever files its patch names (the patch is not on the "
                               "command line)",
                               files.empty() ? "" : files + " and ")
                         : fmt::format("modify {}, visible on the web,", files);
  return result;
}

HeldBack uploadHeldBack(const ConsentLine& line) {
  HeldBack result;
  result.applies = negate(line.on("dry-run"));
  result.change = fmt::format("upload {} to {}", quoteAllForQuestion(line.args()),
                              quoteForQuestion(line.value("dest-dir").text));
  return result;
}

HeldBack deleteHeldBack(const ConsentLine& line) {
  // --dry-run wins over --yes: a preview never deletes.
  HeldBack result;
  result.applies = negate(line.on("dry-run"));
  result.change = fmt::format("delete {}", quoteAllForQuestion(line.args()));
  return result;
}

}  // namespace vx::cmd
