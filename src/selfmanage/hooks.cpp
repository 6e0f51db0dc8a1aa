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
#include "selfmanage/settings_json.h"
#include "text/strings.h"

namespace vx::selfmanage {

namespace {

constexpr std::string_view kPluginPlaceholder = "${CLAUDE_PLUGIN_ROOT}/hooks/run-hook.cmd";
// What marks an entry as vx's own on a later run.
constexpr std::string_view kHookScriptName = "run-hook.cmd";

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

// The template's entries with the plug-in placeholder pointed at `hookCmd`. The quotes that
// guard the placeholder in the template are dropped: the host runs the command through a shell
// and the path is written unquoted.
HooksMap rewriteTemplate(HooksMap map, const std::string& hookCmd) {
  for (auto& [event, entries] : map) {
    for (HookEntry& entry : entries) {
      if (!entry.Hooks) continue;
      for (InnerHook& hook : *entry.Hooks) {
        std::string command = text::replaceAll(hook.Command, kPluginPlaceholder, hookCmd);
        std::erase(command, '"');
        hook.Command = std::move(command);
      }
    }
  }
  return map;
}

HooksMap builtInEntries(const std::string& hookCmd) {
  HooksMap map;
  map["SessionStart"] = {
      HookEntry{"", std::vector<InnerHook>{{"command", hookCmd + " session-start", false}}}};
  map["PreToolUse"] = {
      HookEntry{"Bash", std::vector<InnerHook>{{"command", hookCmd + " pre-tool-use-vx", {}}}}};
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

bool isOwnEntry(const ojson& entry) {
  if (!entry.is_object()) return false;
  auto hooks = entry.find("hooks");
  if (hooks == entry.end() || !hooks->is_array()) return false;
  for (const ojson& hook : *hooks) {
    if (!hook.is_object()) continue;
    auto command = hook.find("command");
    if (command != hook.end() && command->is_string() &&
        command->get_ref<const std::string&>().find(kHookScriptName) != std::string::npos) {
      return true;
    }
  }
  return false;
}

// The current hooks with vx's old entries taken out and `fresh` appended to each of its events.
// The error says what in `current` stands in the way.
Result<ojson> mergeHooks(const ojson& current, const HooksMap& fresh) {
  std::map<std::string, ojson> events;
  if (!current.is_null()) {
    if (!current.is_object()) return fail("\"hooks\" is not an object");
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
          if (!isOwnEntry(entry)) kept.push_back(inRecordOrder(entry));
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
  ojson out = ojson::object();
  for (auto& [event, list] : events) appendMember(out, event, std::move(list));
  return out;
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
  return doc;
}

// The settings document; a missing file is an empty one. A file that is there but cannot be
// read is an error: writing over it would lose the user's settings.
Result<ojson> readSettings(const std::string& path) {
  auto content = readFileIfExists(path);
  if (!content) return std::unexpected(content.error());
  if (!*content) return ojson::object();
  auto doc = parseSettings(**content);
  if (!doc) return std::unexpected(wrapError("parse " + path, doc.error()));
  return doc;
}

// Keeps the mode of the file it replaces; a new file gets 0644 minus the umask.
mode_t settingsMode(const std::string& path) {
  if (auto mode = fileMode(path)) return *mode & 07777;
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0644 & ~mask;
}

}  // namespace

Result<std::string> registerClaudeHooks(const std::string& settingsPath, const std::string& sharedSkillDir) {
  const std::string hooksDir = joinPath(sharedSkillDir, {"hooks"});
  const std::string hookCmd = joinPath(hooksDir, {"run-hook.cmd"});
  HooksMap fresh;
  if (auto tmpl = readTemplate(joinPath(hooksDir, {"hooks.json"})); tmpl && !tmpl->empty()) {
    fresh = rewriteTemplate(std::move(*tmpl), hookCmd);
  } else {
    fresh = builtInEntries(hookCmd);
  }

  auto doc = readSettings(settingsPath);
  if (!doc) return std::unexpected(doc.error());
  const ojson noHooks;
  auto current = doc->find("hooks");
  auto hooks = mergeHooks(current == doc->end() ? noHooks : *current, fresh);
  if (!hooks) return std::unexpected(wrapError("parse " + settingsPath, hooks.error()));

  std::map<std::string, ojson> sorted;
  for (auto& [key, value] : doc->items()) sorted[key] = std::move(value);
  sorted["hooks"] = std::move(*hooks);
  ojson out = ojson::object();
  for (auto& [key, value] : sorted) appendMember(out, key, std::move(value));
  const std::string encoded = dumpJson(out) + "\n";

  if (auto made = mkdirAll(cleanPath(dirOf(settingsPath)), 0755); !made) return std::unexpected(made.error());
  if (auto written = replaceFileAtomically(settingsPath, encoded, settingsMode(settingsPath)); !written)
    return std::unexpected(written.error());
  return fmt::format("vx: registered hooks → {}", settingsPath);
}

}  // namespace vx::selfmanage
