// Registering vx's hooks in an agent's JSON settings file.
#include "selfmanage/hooks.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include <sys/stat.h>

#include <fmt/format.h>

#include "base/atomic_file.h"
#include "base/fs.h"
#include "selfmanage/hook_command.h"
#include "selfmanage/settings_json.h"
#include "text/strings.h"

namespace vx::selfmanage {

namespace {

constexpr std::string_view kPluginPlaceholder = "${CLAUDE_PLUGIN_ROOT}/hooks/run-hook.cmd";

struct InnerHook {
  std::string Type;
  std::string Command;
  std::optional<bool> Async;
};

struct HookEntry {
  std::string Matcher;
  std::optional<std::vector<InnerHook>> Hooks;  // nullopt: written as null
};

// Events in byte order, as they are written.
using HooksMap = std::map<std::string, std::vector<HookEntry>>;

// Reads an optional string field; false when it holds another kind of value.
bool readString(const ojson& object, const char* key, std::string& into) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  into = it->get<std::string>();
  return true;
}

std::optional<InnerHook> decodeInnerHook(const ojson& value) {
  InnerHook hook;
  if (value.is_null()) return hook;
  if (!value.is_object()) return std::nullopt;
  if (!readString(value, "type", hook.Type) || !readString(value, "command", hook.Command))
    return std::nullopt;
  if (auto it = value.find("async"); it != value.end() && !it->is_null()) {
    if (!it->is_boolean()) return std::nullopt;
    hook.Async = it->get<bool>();
  }
  return hook;
}

std::optional<HookEntry> decodeHookEntry(const ojson& value) {
  HookEntry entry;
  if (value.is_null()) return entry;
  if (!value.is_object() || !readString(value, "matcher", entry.Matcher)) return std::nullopt;
  auto it = value.find("hooks");
  if (it == value.end() || it->is_null()) return entry;
  if (!it->is_array()) return std::nullopt;
  entry.Hooks.emplace();
  for (const ojson& h : *it) {
    auto hook = decodeInnerHook(h);
    if (!hook) return std::nullopt;
    entry.Hooks->push_back(std::move(*hook));
  }
  return entry;
}

// The template's hooks map; nullopt when the file is missing, unreadable, not JSON, does not fit
// the records, or has no `hooks`.
std::optional<HooksMap> readTemplate(const std::string& path) {
  auto content = readFileIfExists(path);
  if (!content || !*content) return std::nullopt;
  auto doc = parseJson(**content);
  if (!doc || !doc->is_object()) return std::nullopt;
  auto hooks = doc->find("hooks");
  if (hooks == doc->end() || !hooks->is_object()) return std::nullopt;
  HooksMap map;
  for (const auto& [event, list] : hooks->items()) {
    std::vector<HookEntry>& entries = map[event];
    if (list.is_null()) continue;
    if (!list.is_array()) return std::nullopt;
    for (const ojson& e : list) {
      auto entry = decodeHookEntry(e);
      if (!entry) return std::nullopt;
      entries.push_back(std::move(*entry));
    }
  }
  return map;
}

// The template's entries with the plug-in placeholder, in the template's double quotes or bare,
// replaced by the hook script's quoted path. Every other character of the command stays.
HooksMap rewriteTemplate(HooksMap map, const std::string& quotedScript) {
  const std::string quotedPlaceholder = fmt::format("\"{}\"", kPluginPlaceholder);
  for (auto& [event, entries] : map) {
    for (HookEntry& entry : entries) {
      if (!entry.Hooks) continue;
      for (InnerHook& hook : *entry.Hooks) {
        hook.Command = text::replaceAll(text::replaceAll(hook.Command, quotedPlaceholder, quotedScript),
                                        kPluginPlaceholder, quotedScript);
      }
    }
  }
  return map;
}

HooksMap builtInEntries(const std::string& quotedScript) {
  HooksMap map;
  map["SessionStart"] = {
      HookEntry{"", std::vector<InnerHook>{{"command", quotedScript + " session-start", false}}}};
  map["PreToolUse"] = {
      HookEntry{"Bash", std::vector<InnerHook>{{"command", quotedScript + " pre-tool-use-vx", {}}}}};
  return map;
}

ojson encodeEntry(const HookEntry& entry) {
  ojson out = ojson::object();
  if (!entry.Matcher.empty()) out["matcher"] = entry.Matcher;
  out["hooks"] = nullptr;
  if (entry.Hooks) {
    out["hooks"] = ojson::array();
    for (const InnerHook& hook : *entry.Hooks) {
      ojson h = {{"type", hook.Type}, {"command", hook.Command}};
      if (hook.Async) h["async"] = *hook.Async;
      out["hooks"].push_back(std::move(h));
    }
  }
  return out;
}

// `object` with the keys named in `first` moved to the front, in that order; the rest follow in
// their own order.
ojson withKeysFirst(const ojson& object, std::initializer_list<std::string_view> first) {
  if (!object.is_object()) return object;
  ojson out = ojson::object();
  for (std::string_view key : first) {
    if (auto it = object.find(key); it != object.end()) appendMember(out, std::string(key), *it);
  }
  for (const auto& [key, value] : object.items()) {
    if (std::ranges::find(first, key) == first.end()) appendMember(out, key, value);
  }
  return out;
}

// Another tool's entry in the record field order, every value and unknown key kept.
ojson inRecordOrder(const ojson& entry) {
  ojson out = withKeysFirst(entry, {"matcher", "hooks"});
  if (out.is_object()) {
    if (auto hooks = out.find("hooks"); hooks != out.end() && hooks->is_array()) {
      for (ojson& hook : *hooks) hook = withKeysFirst(hook, {"type", "command", "async"});
    }
  }
  return out;
}

// Whether `hook` is one of vx's: its command runs vx's hook script `hookScript`. Another tool's
// script of the same name, or a command that names vx's script only as an argument, is not.
bool isOwnHook(const ojson& hook, const std::string& hookScript) {
  if (!hook.is_object()) return false;
  auto command = hook.find("command");
  return command != hook.end() && command->is_string() &&
         runsHookScript(command->get_ref<const std::string&>(), hookScript, kHostHookShell);
}

// `entry` without vx's own hooks, and whether it held any. Its other hooks and keys stay.
std::pair<ojson, bool> withoutOwnHooks(const ojson& entry, const std::string& hookScript) {
  if (!entry.is_object()) return {entry, false};
  auto hooks = entry.find("hooks");
  if (hooks == entry.end() || !hooks->is_array()) return {entry, false};
  ojson kept = ojson::array();
  for (const ojson& hook : *hooks) {
    if (!isOwnHook(hook, hookScript)) kept.push_back(hook);
  }
  if (kept.size() == hooks->size()) return {entry, false};
  ojson out = entry;
  out["hooks"] = std::move(kept);
  return {std::move(out), true};
}

struct MergedHooks {
  ojson hooks;
  bool removedOwn = false;  // vx's hooks were there before
};

// The current hooks with vx's own hooks taken out (an entry left with none goes, and so does an
// event left with no entry) and `fresh` appended to each of its events. The error says what in
// `current` stands in the way of adding `fresh`.
Result<MergedHooks> mergeHooks(const ojson& current, const HooksMap& fresh, const std::string& hookScript) {
  MergedHooks merged;
  std::map<std::string, ojson> events;
  if (!current.is_null()) {
    if (!current.is_object()) {
      // Nothing of vx's can be in it; only adding to it is refused.
      if (fresh.empty()) return MergedHooks{current, false};
      return fail("\"hooks\" is not an object");
    }
    for (const auto& [event, list] : current.items()) {
      if (!list.is_array() && !list.is_null()) {
        // Not ours to interpret: carried through, unless vx would have to add to it.
        if (fresh.contains(event)) return fail(fmt::format("hooks event \"{}\" is not a list", event));
        events[event] = list;
        continue;
      }
      ojson kept = ojson::array();
      if (list.is_array()) {
        for (const ojson& entry : list) {
          auto [rest, hadOwn] = withoutOwnHooks(entry, hookScript);
          merged.removedOwn = merged.removedOwn || hadOwn;
          if (!hadOwn || !rest["hooks"].empty()) kept.push_back(inRecordOrder(rest));
        }
      }
      if (!kept.empty()) events[event] = std::move(kept);
    }
  }
  for (const auto& [event, entries] : fresh) {
    // An empty template list adds nothing; writing an empty or null event would only clutter.
    if (entries.empty()) continue;
    ojson& list = events[event];
    if (list.is_null()) list = ojson::array();
    for (const HookEntry& entry : entries) list.push_back(encodeEntry(entry));
  }
  merged.hooks = ojson::object();
  for (auto& [event, list] : events) appendMember(merged.hooks, event, std::move(list));
  return merged;
}

// The settings document held in `content`; JSON null is an empty one. The error is the cause
// alone.
Result<ojson> parseSettings(const std::string& content) {
  auto doc = parseJson(content);
  if (!doc) return doc;
  if (doc->is_null()) return ojson::object();
  if (!doc->is_object()) {
    return fail(fmt::format("json: cannot unmarshal {} into a settings object", kindName(*doc)));
  }
  // Readers take the last copy; vx, keeping one, would drop the other.
  if (repeatsTopLevelKey(content, "hooks")) {
    return fail("\"hooks\" is given more than once (readers use the last one); keep one and run again");
  }
  return doc;
}

// The settings document; nullopt for a missing file. A file that is there but cannot be read is
// an error: writing over it would lose the user's settings.
Result<std::optional<ojson>> readSettings(const std::string& path) {
  auto content = readFileIfExists(path);
  if (!content) return std::unexpected(content.error());
  if (!*content) return std::nullopt;
  auto doc = parseSettings(**content);
  if (!doc) return std::unexpected(wrapError("parse " + path, doc.error()));
  return std::move(*doc);
}

// Keeps the mode of the file it replaces; a new file gets 0644 minus the umask.
mode_t settingsMode(const std::string& path) {
  if (auto mode = fileMode(path)) return *mode & 07777;
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0644 & ~mask;
}

// `doc` with `hooks` under "hooks" (none when `hooks` is empty and vx adds nothing), written over
// `path`: keys in byte order, two spaces per level.
Status writeSettings(const std::string& path, ojson doc, std::optional<ojson> hooks) {
  std::map<std::string, ojson> sorted;
  for (auto& [key, value] : doc.items()) sorted[key] = std::move(value);
  if (hooks) {
    sorted["hooks"] = std::move(*hooks);
  } else {
    sorted.erase("hooks");
  }
  ojson out = ojson::object();
  for (auto& [key, value] : sorted) appendMember(out, key, std::move(value));
  const std::string encoded = dumpJson(out) + "\n";

  if (auto made = mkdirAll(cleanPath(dirOf(path)), 0755); !made) return made;
  return replaceFileAtomically(path, encoded, settingsMode(path));
}

// vx's hook script in `sharedSkillDir`.
std::string hookScriptIn(const std::string& sharedSkillDir) {
  return joinPath(sharedSkillDir, {"hooks", "run-hook.cmd"});
}

}  // namespace

Result<std::string> registerClaudeHooks(const std::string& settingsPath, const std::string& sharedSkillDir) {
  const std::string hookScript = hookScriptIn(sharedSkillDir);
  auto quoted = quotedHookScript(hookScript, kHostHookShell);
  if (!quoted) return std::unexpected(quoted.error());
  HooksMap fresh;
  if (auto tmpl = readTemplate(joinPath(sharedSkillDir, {"hooks", "hooks.json"})); tmpl && !tmpl->empty()) {
    fresh = rewriteTemplate(std::move(*tmpl), *quoted);
  } else {
    fresh = builtInEntries(*quoted);
  }

  auto doc = readSettings(settingsPath);
  if (!doc) return std::unexpected(doc.error());
  if (!*doc) *doc = ojson::object();
  auto current = (*doc)->find("hooks");
  auto merged = mergeHooks(current == (*doc)->end() ? ojson() : *current, fresh, hookScript);
  if (!merged) return std::unexpected(wrapError("parse " + settingsPath, merged.error()));
  if (auto written = writeSettings(settingsPath, std::move(**doc), std::move(merged->hooks)); !written)
    return std::unexpected(written.error());
  return fmt::format("vx: registered hooks → {}", settingsPath);
}

Result<bool> unregisterClaudeHooks(const std::string& settingsPath, const std::string& sharedSkillDir) {
  auto doc = readSettings(settingsPath);
  if (!doc) return std::unexpected(doc.error());
  if (!*doc) return false;
  auto current = (*doc)->find("hooks");
  if (current == (*doc)->end()) return false;
  auto merged = mergeHooks(*current, {}, hookScriptIn(sharedSkillDir));
  if (!merged) return std::unexpected(wrapError("parse " + settingsPath, merged.error()));
  if (!merged->removedOwn) return false;
  std::optional<ojson> rest;
  if (!merged->hooks.empty()) rest = std::move(merged->hooks);
  if (auto written = writeSettings(settingsPath, std::move(**doc), std::move(rest)); !written)
    return std::unexpected(written.error());
  return true;
}

}  // namespace vx::selfmanage
